// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttleslider.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <vector>

#include "deskkeys.h"

namespace {

// One key press and the code KeyForwarded should carry for it; DeskKeys::None means the key must
// not be forwarded at all.
struct KeyCase {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int forwarded;  // DeskKeys code, or None
};

// Keeps only the first argument of each recorded Scrolled emission, in emission order, so a test
// can compare the whole sequence of scroll codes at once.
std::vector<int> Codes(const QSignalSpy& spy) {
    std::vector<int> codes;
    for (const auto& args : spy) codes.push_back(args.at(0).toInt());
    return codes;
}

// Tells where the style puts the thumb, so the mouse can grab it.
class ProbedSlider : public CThrottleSlider {
public:
    // initStyleOption is protected in QSlider, which is why this accessor sits in a subclass; the
    // rectangle is in the slider's own coordinates, ready for QTest mouse calls.
    QRect Handle() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
};

class ThrottleSliderTest : public ::testing::Test {
protected:
    ThrottleSliderTest()
        : scrolled(&slider, &CThrottleSlider::Scrolled),
          forwarded(&slider, &CThrottleSlider::KeyForwarded) {
        // A non-zero index lets the focus test tell the emitted panel number from a default of
        // zero.
        slider.PanelIndex = 2;
    }

    // Declared before both spies so it is constructed first; the spies connect to it in the
    // constructor's initializer list.
    ProbedSlider slider;
    QSignalSpy scrolled;
    QSignalSpy forwarded;
};

}  // namespace

// Position 14 counts as the bottom and 0 as the top, matching End and Home in the moving-keys
// test.
TEST_F(ThrottleSliderTest, StartsAtTheBottomWithFifteenPositionsAndPagesOfTwo) {
    EXPECT_EQ(slider.orientation(), Qt::Vertical);
    EXPECT_EQ(slider.minimum(), 0);
    EXPECT_EQ(slider.maximum(), 14);
    EXPECT_EQ(slider.value(), 14);
    EXPECT_EQ(slider.pageStep(), 2);
    EXPECT_EQ(slider.tickPosition(), QSlider::TicksBothSides);
}

TEST_F(ThrottleSliderTest, DeskKeysArePassedOnAndDoNotMoveTheSlider) {
    // Starting mid-range means a stray move in either direction would change the value.
    slider.setValue(7);
    const std::vector<KeyCase> cases = {
        {Qt::Key_Tab, Qt::NoModifier, DeskKeys::Tab},
        {Qt::Key_Space, Qt::NoModifier, DeskKeys::Space},
        {Qt::Key_1, Qt::NoModifier, 49},
        {Qt::Key_8, Qt::NoModifier, 56},
        {Qt::Key_L, Qt::NoModifier, 76},
        {Qt::Key_L, Qt::ShiftModifier, 76},
        {Qt::Key_R, Qt::NoModifier, 82},
        {Qt::Key_V, Qt::ShiftModifier, 86},
        {Qt::Key_F3, Qt::NoModifier, DeskKeys::Function1 + 2},
        {Qt::Key_F12, Qt::ShiftModifier, DeskKeys::Function12},
        // The main window's pane key, not the desk's.
        {Qt::Key_F6, Qt::NoModifier, DeskKeys::None},
        {Qt::Key_9, Qt::NoModifier, DeskKeys::None},
        {Qt::Key_5, Qt::KeypadModifier, DeskKeys::None},
        {Qt::Key_Comma, Qt::KeypadModifier, DeskKeys::None},
        {Qt::Key_A, Qt::NoModifier, DeskKeys::None},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        // Only forwarded is cleared per case; scrolled must stay empty across all cases, so one
        // stray scroll fails every later case.
        forwarded.clear();
        QTest::keyClick(&slider, c.key, c.modifiers);
        if (c.forwarded == DeskKeys::None) {
            EXPECT_EQ(forwarded.count(), 0);
        } else {
            // ASSERT stops this case before at(0) is read on an empty spy.
            ASSERT_EQ(forwarded.count(), 1);
            EXPECT_EQ(forwarded.at(0).at(0).toInt(), c.forwarded);
        }
        EXPECT_EQ(slider.value(), 7);
        EXPECT_EQ(scrolled.count(), 0);
    }
}

TEST_F(ThrottleSliderTest, MovingKeysReportTheMoveAndThenTheEndOfIt) {
    struct Move {
        Qt::Key key;
        int position;
        int code;
    };
    slider.setValue(7);
    // The moves build on each other: from 7, Up gives 6 and Left 5, Down and Right return to 7,
    // PageUp moves by the page step of 2 to 5, PageDown back to 7, and Home and End reach 0 and
    // 14.
    const std::vector<Move> moves = {
        {Qt::Key_Up, 6, CThrottleSlider::LineUp},
        {Qt::Key_Left, 5, CThrottleSlider::LineUp},
        {Qt::Key_Down, 6, CThrottleSlider::LineDown},
        {Qt::Key_Right, 7, CThrottleSlider::LineDown},
        {Qt::Key_PageUp, 5, CThrottleSlider::PageUp},
        {Qt::Key_PageDown, 7, CThrottleSlider::PageDown},
        {Qt::Key_Home, 0, CThrottleSlider::Top},
        {Qt::Key_End, 14, CThrottleSlider::Bottom},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(QKeySequence(m.key).toString().toStdString());
        scrolled.clear();
        QTest::keyClick(&slider, m.key);
        EXPECT_EQ(slider.sliderPosition(), m.position);
        // Each key yields exactly its move code followed by EndTrack.
        EXPECT_EQ(Codes(scrolled), (std::vector<int>{m.code, CThrottleSlider::EndTrack}));
    }
    EXPECT_EQ(forwarded.count(), 0);
}

TEST_F(ThrottleSliderTest, AKeyThatCannotMoveFurtherOnlyEndsTheMove) {
    // At the bottom already: no move to report, only its end.
    QTest::keyClick(&slider, Qt::Key_Down);
    // The slider already sits at 14 from construction, so neither Down nor End can move it, and
    // each click adds only an EndTrack.
    QTest::keyClick(&slider, Qt::Key_End);
    EXPECT_EQ(slider.value(), 14);
    EXPECT_EQ(Codes(scrolled),
              (std::vector<int>{CThrottleSlider::EndTrack, CThrottleSlider::EndTrack}));
}

TEST_F(ThrottleSliderTest, ADragTracksEveryStepAndEndsWithPositionAndEndOfTracking) {
    slider.resize(38, 120);
    slider.show();
    // The style's handle geometry is only taken once the widget is shown and exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&slider));
    const QRect handle = slider.Handle();
    ASSERT_TRUE(handle.isValid());

    QTest::mousePress(&slider, Qt::LeftButton, {}, handle.center());
    // Steps upward four pixels at a time from the thumb's centre to the top edge, with the button
    // held, so each step can report a ThumbTrack.
    for (int y = handle.center().y() - 4; y >= 0; y -= 4) {
        QTest::mouseMove(&slider, QPoint(handle.center().x(), y));
    }
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(handle.center().x(), 0));

    EXPECT_EQ(slider.value(), 0);
    const std::vector<int> codes = Codes(scrolled);
    // At least one ThumbTrack plus the closing ThumbPosition and EndTrack.
    ASSERT_GE(codes.size(), 3u);
    for (std::size_t k = 0; k + 2 < codes.size(); ++k)
        EXPECT_EQ(codes[k], CThrottleSlider::ThumbTrack);
    EXPECT_EQ(codes[codes.size() - 2], CThrottleSlider::ThumbPosition);
    EXPECT_EQ(codes.back(), CThrottleSlider::EndTrack);
}

TEST_F(ThrottleSliderTest, GettingTheFocusNamesThePanel) {
    QSignalSpy focus(&slider, &CThrottleSlider::PanelFocus);
    slider.show();
    // setFocus only delivers a focus-in event to a widget in the active window, so the wait comes
    // first.
    slider.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&slider));
    slider.setFocus();
    ASSERT_EQ(focus.count(), 1);
    // The panel number is the PanelIndex set in the fixture.
    EXPECT_EQ(focus.at(0).at(0).toInt(), 2);
}
