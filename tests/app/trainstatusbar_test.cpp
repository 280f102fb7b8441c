// SPDX-License-Identifier: GPL-3.0-or-later
#include "trainstatusbar.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QRegion>
#include <QtTest/QTest>
#include <functional>
#include <vector>

namespace {

// Records the region of every paint event the bar receives.
class PaintRecorder : public QObject {
public:
    std::vector<QRegion> regions;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            regions.push_back(static_cast<QPaintEvent*>(event)->region());
        return false;
    }
};

// The area a pane's white fill covers: its painting rectangle without the last column and row.
QRect FillArea(const QRect& pane) {
    const EdgeRect r = PaintRectOf(pane);
    return {r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1};
}

QRect InkBounds(const QImage& image, const QRect& area, QRgb colour) {
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) bounds |= QRect(x, y, 1, 1);
    return bounds;
}

int CountPixels(const QImage& image, const QRect& area, QRgb colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++count;
    return count;
}

class TrainStatusBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        bar.resize(720, bar.sizeHint().height());
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        QCoreApplication::processEvents();
    }

    QImage Picture() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // Paint events that the calls in between cause.
    std::vector<QRegion> PaintsDuring(const std::function<void()>& calls) {
        QCoreApplication::processEvents();
        PaintRecorder recorder;
        bar.installEventFilter(&recorder);
        calls();
        QCoreApplication::processEvents();
        bar.removeEventFilter(&recorder);
        return recorder.regions;
    }

    CTrainStatusBar bar;
};

}  // namespace

TEST_F(TrainStatusBarTest, MessagePaneStartsIdleAndShowsTheDesksText) {
    EXPECT_EQ(bar.StatusText(), "Bereit");
    bar.SetStatusText("Fehler");
    EXPECT_EQ(bar.StatusText(), "Fehler");
}

// The station pane shows the station's name whole, or nothing where the window is too narrow
// for it: never the name's last characters, which read as something else.
TEST_F(TrainStatusBarTest, TheStationPaneShowsTheNameWholeOrNotAtAll) {
    bar.ShowStation("DCC-EX 5.6.0");
    const auto* pane = bar.findChild<QLabel*>(QStringLiteral("stationPane"));
    ASSERT_NE(pane, nullptr);
    // The smallest desk leaves the pane a sliver beside the slot panes; a wide one, room.
    for (const auto& [width, shown] :
         {std::pair{1100, "DCC-EX 5.6.0"}, std::pair{640, ""}, std::pair{1100, "DCC-EX 5.6.0"}}) {
        bar.resize(width, bar.height());
        QCoreApplication::processEvents();
        EXPECT_EQ(pane->text(), shown) << width;
        EXPECT_EQ(bar.StationText(), "DCC-EX 5.6.0");
    }
}

// No loco (the desk's empty slot, or 0) and nothing a family drives show dashes; 100 and 255
// are locos on DCC-EX and show their numbers.
TEST_F(TrainStatusBarTest, NoAddressShowsDashesInRedOnly) {
    struct Case {
        int slotNumber;
        int address;
        int data;
    };
    for (const Case& c : {Case{1, 0, 0x5A}, Case{8, -1, 0xFF}, Case{3, 10240, 0}}) {
        bar.ShowSlotCommand(c.slotNumber, c.address, c.data);
        const int slot = c.slotNumber - 1;
        EXPECT_TRUE(bar.SlotPaneText(slot).startsWith('*')) << c.slotNumber;

        const QImage image = Picture();
        const QRect area = FillArea(bar.SlotPaneRect(slot));
        const QRect red = InkBounds(image, area, SlotHeadColor);
        EXPECT_EQ(CountPixels(image, area, SlotBitsColor), 0) << c.slotNumber;
        // Five dashes, not a lone star, starting one pixel into the pane.
        EXPECT_GT(red.width(), 20) << c.slotNumber;
        EXPECT_GE(red.left(), PaintRectOf(bar.SlotPaneRect(slot)).left + 1);
    }
}

TEST_F(TrainStatusBarTest, HeadInRedAndBitsInBlueRightAligned) {
    bar.ShowSlotCommand(2, 99, 255);
    EXPECT_EQ(bar.SlotPaneText(1), "9911111111");

    const QImage image = Picture();
    const EdgeRect r = PaintRectOf(bar.SlotPaneRect(1));
    const QRect area = FillArea(bar.SlotPaneRect(1));
    const QRect red = InkBounds(image, area, SlotHeadColor);
    const QRect blue = InkBounds(image, area, SlotBitsColor);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_GE(red.left(), r.left + 1);
    // The bits end at two pixels from the right edge and start four pixels lower than the head.
    EXPECT_LT(blue.right(), r.right - 2);
    EXPECT_GE(blue.right(), r.right - 6);
    EXPECT_GE(blue.top(), r.top + 4);
    EXPECT_GT(blue.width(), red.width());
}

// A four-digit address fits beside the bits.
TEST_F(TrainStatusBarTest, AFourDigitAddressAndTheBitsDoNotOverlap) {
    bar.ShowSlotCommand(3, 1234, 0xAA);
    EXPECT_EQ(bar.SlotPaneText(2), "123410101010");
    const QImage image = Picture();
    const QRect area = FillArea(bar.SlotPaneRect(2));
    const QRect red = InkBounds(image, area, SlotHeadColor);
    const QRect blue = InkBounds(image, area, SlotBitsColor);
    ASSERT_FALSE(red.isEmpty());
    ASSERT_FALSE(blue.isEmpty());
    EXPECT_LT(red.right(), blue.left());
}

TEST_F(TrainStatusBarTest, EmptySlotPanesArePaintedWhiteOnly) {
    bar.ShowSlotCommand(4, 12, 0xFF);
    const QImage image = Picture();
    for (int slot : {0, 1, 2, 4, 5, 6, 7}) {
        const QRect area = FillArea(bar.SlotPaneRect(slot));
        EXPECT_EQ(CountPixels(image, area, PaneBackground), area.width() * area.height()) << slot;
    }
}

TEST_F(TrainStatusBarTest, SlotNumbersOutsideOneToEightChangeNothing) {
    bar.ShowSlotCommand(1, 5, 0x11);
    const std::vector<QRegion> paints = PaintsDuring([this] {
        bar.ShowSlotCommand(0, 5, 0);
        bar.ShowSlotCommand(9, 5, 0);
    });
    EXPECT_TRUE(paints.empty());
    EXPECT_EQ(bar.SlotPaneText(0), "0500010001");
    for (int slot = 1; slot < SlotPaneCount; ++slot) EXPECT_TRUE(bar.SlotPaneText(slot).isEmpty());
}

TEST_F(TrainStatusBarTest, ActivitySwitchAndSendIndicatorMove) {
    const EdgeRect r = PaintRectOf(bar.ActivityPaneRect());
    EXPECT_FALSE(bar.ActivityOn());

    bar.UpdateActivity(3, 5);
    EXPECT_TRUE(bar.ActivityOn());
    EXPECT_EQ(bar.SendSlot(), 5);
    QImage image = Picture();
    const EdgeRect barRect = ActivityBarRect(r);
    EXPECT_EQ(image.pixel(barRect.left + 1, barRect.top + 1), ActivityBarColor);
    EXPECT_EQ(image.pixel(barRect.left, barRect.top), OutlineColor);
    // Lower row, second position: x offset 5, y offset 11; black outline, red inside.
    EXPECT_EQ(image.pixel(r.left + 5, r.top + 11), OutlineColor);
    EXPECT_EQ(image.pixel(r.left + 6, r.top + 12), SendIndicatorColor);

    bar.UpdateActivity(1, 6);
    EXPECT_FALSE(bar.ActivityOn());
    EXPECT_EQ(bar.SendSlot(), 5);
    image = Picture();
    EXPECT_EQ(image.pixel(barRect.left + 1, barRect.top + 1), PaneBackground);
    EXPECT_EQ(image.pixel(r.left + 6, r.top + 12), SendIndicatorColor);
}

TEST_F(TrainStatusBarTest, SendIndicatorAtEachOfTheEightPositions) {
    const QRect pane = bar.ActivityPaneRect();
    const EdgeRect r = PaintRectOf(pane);
    const QPoint offsets[SlotPaneCount] = {{2, 6},  {5, 6},  {8, 6},  {11, 6},
                                           {2, 11}, {5, 11}, {8, 11}, {11, 11}};
    for (int slot = 0; slot < SlotPaneCount; ++slot) {
        bar.UpdateActivity(2, slot);
        const QImage image = Picture();
        const QPoint corner(r.left + offsets[slot].x(), r.top + offsets[slot].y());
        EXPECT_EQ(image.pixel(corner), OutlineColor) << slot;
        EXPECT_EQ(image.pixel(corner + QPoint(1, 1)), SendIndicatorColor) << slot;
        EXPECT_EQ(CountPixels(image, pane, SendIndicatorColor), 1) << slot;
    }
}

TEST_F(TrainStatusBarTest, ActivitySwitchRepaintsOnlyTheActivityPane) {
    bar.ShowSlotCommand(1, 3, 0);
    std::vector<QRegion> paints = PaintsDuring([this] { bar.UpdateActivity(1, 0); });
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0], QRegion(bar.ActivityPaneRect()));
    for (int slot = 0; slot < SlotPaneCount; ++slot)
        EXPECT_FALSE(paints[0].intersects(bar.SlotPaneRect(slot))) << slot;

    paints = PaintsDuring([this] { bar.ShowSlotCommand(3, 44, 0x0F); });
    ASSERT_EQ(paints.size(), 1u);
    EXPECT_EQ(paints[0], QRegion(bar.SlotPaneRect(2)));
}

TEST_F(TrainStatusBarTest, HiddenBarStillTakesTheDesksReports) {
    bar.hide();
    bar.ShowSlotCommand(6, 21, 0x80);
    bar.UpdateActivity(3, 7);
    bar.SetStatusText("OK");
    EXPECT_EQ(bar.SlotPaneText(5), "2110000000");
    EXPECT_TRUE(bar.ActivityOn());
    EXPECT_EQ(bar.SendSlot(), 7);
    EXPECT_EQ(bar.StatusText(), "OK");
}
