// SPDX-License-Identifier: GPL-3.0-or-later
#include "trainview.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QPaintEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <memory>
#include <string>
#include <vector>

#include "deskworld.h"
#include "functionkeys.h"
#include "linksender.h"
#include "locoselector.h"
#include "momentumgauge.h"
#include "panelgeometry.h"
#include "recordingfamily.h"
#include "throttledesk.h"
#include "throttleslider.h"

namespace {

// Speed byte bits.
constexpr int Base = 0x40;
constexpr int Fwd = 0x20;
constexpr int Lit = 0x10;

// Locos 3, 5 and 7 (selector positions 0, 1, 2); km/h = 10 x step.
std::string Definitions() {
    std::string text;
    for (const auto& [address, name] :
         {std::pair{3, "Drei"}, std::pair{5, "Fünf"}, std::pair{7, "Sieben"}}) {
        text += "[LocDef_0" + std::to_string(address) + "]\nName=" + name + "\nBitmap=lok\n";
        for (int n = 0; n <= 14; ++n) {
            text += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(10 * n) + "\n";
        }
    }
    return text;
}

// Panels 1..3 drive locos 3, 5, 7; the rest are empty.
const std::string Selection =
    "[LastSelection]\nLoc1=3\nLoc2=5\nLoc3=7\nLoc4=255\nLoc5=255\nLoc6=255\nLoc7=255\nLoc8=255\n";

// Counts the paints of one display: the desk repaints it at once after a packet.
class DisplayPaints : public QObject {
public:
    DisplayPaints(QWidget* view, QRect display) : display_(display) {
        view->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint &&
            static_cast<QPaintEvent*>(event)->region().intersects(display_)) {
            ++count;
        }
        return false;
    }

private:
    QRect display_;
};

class TrainViewTest : public ::testing::Test, protected DeskWorld {
protected:
    // Builds document and view on this profile, runs the initial update and shows the desk;
    // what the start-up sent is forgotten.
    void Start(const std::string& profileText) {
        LoadDocument(profileText);
        view = std::make_unique<CTrainView>(DeskServices{*doc, *profile, link, sendEnabled, clock,
                                                         messages, status, &gameport, nullptr,
                                                         &timers, folder.Path() + "/",
                                                         sender.get()});
        view->OnInitialUpdate();
        view->resize(CTrainView::DeskWidth, CTrainView::DeskHeight);
        view->show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
        Forget();
    }
    void StartDefault(const std::string& extra = "") { Start(Definitions() + Selection + extra); }

    // From here on, Packets() shows only what is sent later.
    void Forget() {
        packetMark_ = serial.Packets().size();
        serial.incoming.clear();
        messages.beeps = 0;
        status = FakeDeskStatus();
    }

    std::vector<Packet> Packets() const {
        const std::vector<Packet> all = serial.Packets();
        return std::vector<Packet>(all.begin() + static_cast<std::ptrdiff_t>(packetMark_),
                                   all.end());
    }
    ThrottleSlot& Slot(int i) { return doc->Slots[i]; }
    QPoint DisplayPoint(int panel, int dx, int dy) const {
        return view->DisplayRect[panel].topLeft() + QPoint(dx, dy);
    }
    QWidget* Focus() const { return QApplication::focusWidget(); }
    QColor DisplayPixel(const QImage& desk, int panel, int x, int y) const {
        return desk.pixelColor(DisplayPoint(panel, x, y));
    }

    std::size_t packetMark_ = 0;
    FakeGameport gameport;
    // Set before Start: the line speaks this family instead of the first.
    RecordingFamily family;
    std::unique_ptr<LinkSender> sender;
    std::unique_ptr<CTrainView> view;
};

}  // namespace

// --- set-up ---

TEST_F(TrainViewTest, InitialUpdateLaysOutEightPanelsInTwoRowsOfFour) {
    StartDefault();
    const QPoint origins[8] = {{6, 12},  {162, 12},  {318, 12},  {474, 12},
                               {6, 216}, {162, 216}, {318, 216}, {474, 216}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const int x = origins[i].x();
        const int y = origins[i].y();
        EXPECT_EQ(view->PanelFrame[i], QRect(x - 4, y - 8, 153, 196));
        EXPECT_EQ(view->DisplayRect[i], QRect(x, y + 58, 106, 120));
        EXPECT_EQ(view->Slider(i)->geometry(), QRect(x + 106, y + 58, 38, 120));
        EXPECT_EQ(view->Selector(i)->pos(), QPoint(x, y));
        EXPECT_EQ(view->Selector(i)->width(), 145);
        // The closed selector stays above the display.
        EXPECT_LE(view->Selector(i)->geometry().bottom(), y + 57);
        EXPECT_EQ(view->Slider(i)->PanelIndex, i);
        EXPECT_EQ(view->Slider(i)->value(), 14);
        EXPECT_EQ(view->Selector(i)->LocoCount(), 3);
    }
    // Each selector shows its slot's loco; an empty slot shows none.
    EXPECT_EQ(view->Selector(0)->currentIndex(), 0);
    EXPECT_EQ(view->Selector(1)->currentIndex(), 1);
    EXPECT_EQ(view->Selector(2)->currentIndex(), 2);
    EXPECT_EQ(view->Selector(3)->currentIndex(), -1);
}

TEST_F(TrainViewTest, InitialUpdateStartsTheCycleWithEveryOccupiedSlotDue) {
    StartDefault("[System]\nLocAutoRefresh=3000\n");
    EXPECT_EQ(timers.OnlyArmed(), CThrottleDesk::ActivityTimerId);
    EXPECT_EQ(timers.Interval(CThrottleDesk::ActivityTimerId), 1000u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(view->Desk().LastSend(i), clock.Ticks() - 3000);
    clock.Advance(1000);
    view->OnTimer(CThrottleDesk::ActivityTimerId);
    clock.Advance(50);
    view->OnTimer(CThrottleDesk::PollTimerId);
    EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(0, 3, Base | Fwd | Lit)}));
}

TEST_F(TrainViewTest, AnEmptyProfileLeavesEveryPanelEmpty) {
    Start("");
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(Slot(i).Address, EmptySlot);
        EXPECT_EQ(view->Selector(i)->LocoCount(), 0);
        EXPECT_EQ(view->Selector(i)->currentIndex(), -1);
    }
}

TEST_F(TrainViewTest, TwoSlotsWithOneLocoInTheProfileEmptyTheHigherAtStart) {
    Start(Definitions() + "[LastSelection]\nLoc1=5\nLoc4=5\n");
    // The start-up check ran before Forget; look at what it left.
    EXPECT_EQ(Slot(0).Address, 5);
    EXPECT_EQ(Slot(3).Address, EmptySlot);
    EXPECT_EQ(view->Selector(0)->currentIndex(), 1);
    EXPECT_EQ(view->Selector(3)->currentIndex(), -1);
}

// Ctrl+N and opening a layout file read JoystickControlled from the profile again and undid the
// operator's choice from the menu.
TEST_F(TrainViewTest, ARepeatedInitialUpdateKeepsTheControlsAndTheOperatorsJoystickChoice) {
    StartDefault("[System]\nJoystickControlled=1\n");
    CLocoSelector* selector = view->Selector(0);
    CThrottleSlider* slider = view->Slider(0);
    view->OnJoystickControl();
    EXPECT_FALSE(view->JoystickControlChecked());
    slider->setValue(3);
    view->OnInitialUpdate();
    EXPECT_EQ(view->Selector(0), selector);
    EXPECT_EQ(view->Slider(0), slider);
    EXPECT_EQ(slider->value(), 14);
    EXPECT_EQ(selector->LocoCount(), 3);
    EXPECT_FALSE(view->JoystickControlChecked());
    EXPECT_EQ(timers.Interval(CThrottleDesk::ActivityTimerId), 1000u);
}

// --- keys ---

TEST_F(TrainViewTest, TabStepsThroughThePanelsAndPutsTheFocusIntoTheSlider) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_Tab);
    EXPECT_EQ(view->SelectedPanel, 1);
    EXPECT_EQ(Focus(), view->Slider(1));
    // From here on the key arrives in the focused slider, which passes it on.
    for (int expected : {2, 3, 4, 5, 6, 7, 0, 1}) {
        SCOPED_TRACE(expected);
        QTest::keyClick(Focus(), Qt::Key_Tab);
        EXPECT_EQ(view->SelectedPanel, expected);
        EXPECT_EQ(Focus(), view->Slider(expected));
    }
    EXPECT_TRUE(Packets().empty());
}

TEST_F(TrainViewTest, DigitKeysSelectTheirPanelAndTheKeypadDigitsDoNot) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_5);
    EXPECT_EQ(view->SelectedPanel, 4);
    EXPECT_EQ(Focus(), view->Slider(4));
    QTest::keyClick(Focus(), Qt::Key_5);
    EXPECT_EQ(view->SelectedPanel, 4);
    QTest::keyClick(Focus(), Qt::Key_8);
    EXPECT_EQ(view->SelectedPanel, 7);
    QTest::keyClick(view.get(), Qt::Key_2, Qt::KeypadModifier);
    QTest::keyClick(Focus(), Qt::Key_9);
    EXPECT_EQ(view->SelectedPanel, 7);
    EXPECT_TRUE(Packets().empty());
}

// Right after start the keys drive panel 1, whose slider has the focus and whose display is
// drawn in the selected colour; before, they did nothing until a panel was picked.
TEST_F(TrainViewTest, RightAfterStartTheKeysActOnPanelOne) {
    StartDefault();
    EXPECT_EQ(view->SelectedPanel, 0);
    EXPECT_EQ(Focus(), view->Slider(0));
    EXPECT_EQ(DisplayPixel(view->grab().toImage(), 0, 56, 20), QColor(255, 255, 0));
    QTest::keyClick(Focus(), Qt::Key_R);
    QTest::keyClick(Focus(), Qt::Key_Up);
    EXPECT_EQ(Slot(0).Direction, 0);
    EXPECT_EQ(Slot(0).SpeedStep, 1);
    EXPECT_EQ(Packets().front(), LocoPacket(0, 3, Base | Lit));
    // A key that is no desk key still does nothing; a function key on this station sends
    // nothing either, and says why.
    Forget();
    QTest::keyClick(Focus(), Qt::Key_X);
    EXPECT_TRUE(status.notices.empty());
    QTest::keyClick(Focus(), Qt::Key_F3);
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(status.notices, std::vector<std::string>{FunctionKeys::NoFunctionsText()});
}

// On a station with functions F1..F12 switch the selected panel's loco: a latching function at
// each press, a momentary one while held, its key's repeats ignored and its release taken on
// the panel it was pressed on; the window losing the keyboard lets it go. F6 stays the window's.
TEST_F(TrainViewTest, FunctionKeysSwitchTheSelectedPanelsLoco) {
    sender = std::make_unique<LinkSender>(link, clock);
    sender->SetFamily(family);
    StartDefault();
    doc->EditDefinition(3)->MomentaryFunctions = 1u << 2;
    view->Desk().UseStationRange(126, 28, true);
    CThrottleDesk& desk = view->Desk();

    QTest::keyClick(Focus(), Qt::Key_F1);
    EXPECT_TRUE(desk.Function(0, 1));
    QTest::keyClick(Focus(), Qt::Key_F1);
    EXPECT_FALSE(desk.Function(0, 1));
    QTest::keyClick(Focus(), Qt::Key_F6);
    EXPECT_FALSE(desk.Function(0, 6));

    family.sent.clear();
    QTest::keyPress(Focus(), Qt::Key_F2);
    EXPECT_TRUE(desk.Function(0, 2));
    for (const QEvent::Type type : {QEvent::KeyRelease, QEvent::KeyPress}) {
        QKeyEvent repeat(type, Qt::Key_F2, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(Focus(), &repeat);
    }
    EXPECT_TRUE(desk.Function(0, 2));
    QTest::keyClick(Focus(), Qt::Key_2);
    QTest::keyRelease(Focus(), Qt::Key_F2, Qt::ControlModifier);
    EXPECT_FALSE(desk.Function(0, 2));
    EXPECT_FALSE(desk.Function(1, 2));
    EXPECT_EQ(family.sent.size(), 2u);

    QTest::keyClick(Focus(), Qt::Key_1);
    QTest::keyPress(Focus(), Qt::Key_F2);
    ASSERT_TRUE(desk.Function(0, 2));
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    EXPECT_FALSE(desk.Function(0, 2));
}

TEST_F(TrainViewTest, DirectionAndLightKeysActOnTheSelectedPanelAndSendIt) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_2);
    ASSERT_EQ(Focus(), view->Slider(1));
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int speedByte;
    };
    // Pressed in the focused slider, which passes them on; either case acts.
    const std::vector<Case> cases = {
        {Qt::Key_Space, Qt::NoModifier, Base | Lit},        // forward -> reverse
        {Qt::Key_Space, Qt::NoModifier, Base | Fwd | Lit},  // and back
        {Qt::Key_L, Qt::NoModifier, Base | Fwd},
        {Qt::Key_L, Qt::ShiftModifier, Base | Fwd | Lit},
        {Qt::Key_R, Qt::NoModifier, Base | Lit},
        {Qt::Key_R, Qt::NoModifier, Base | Lit},  // sent again although unchanged
        {Qt::Key_V, Qt::ShiftModifier, Base | Fwd | Lit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key).toString().toStdString());
        Forget();
        QTest::keyClick(Focus(), c.key, c.modifiers);
        EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(1, 5, c.speedByte)}));
        EXPECT_EQ(view->Slider(1)->value(), 14);
    }
    EXPECT_EQ(status.texts.back(), "OK");
    EXPECT_EQ(messages.beeps, 0);
}

// Alt combinations (the menu's) and Ctrl combinations acted on the desk like the bare keys.
TEST_F(TrainViewTest, DeskKeysWithAltOrCtrlHeldActedOnTheDesk) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_2);
    for (Qt::KeyboardModifier held : {Qt::AltModifier, Qt::ControlModifier}) {
        for (Qt::Key key : {Qt::Key_L, Qt::Key_R, Qt::Key_Space, Qt::Key_Up, Qt::Key_Home,
                            Qt::Key_Tab, Qt::Key_5}) {
            SCOPED_TRACE(QKeySequence(key | held).toString().toStdString());
            QTest::keyClick(Focus(), key, held);
            QTest::keyClick(view.get(), key, held);
        }
    }
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(view->SelectedPanel, 1);
    EXPECT_EQ(Focus(), view->Slider(1));
    EXPECT_EQ(view->Slider(1)->value(), 14);
}

// Shift with a digit gives a symbol ("!" on the 1 key), and selected no panel.
TEST_F(TrainViewTest, ShiftWithADigitSelectedNoPanel) {
    StartDefault();
    // As the X server reports Shift+1 and Shift+7 of a German layout: the key's code and symbol.
    const struct {
        int key;
        quint32 scanCode;
        const char* text;
        int panel;
    } presses[] = {{Qt::Key_Exclam, 10, "!", 0}, {Qt::Key_Slash, 16, "/", 6}};
    for (const auto& press : presses) {
        SCOPED_TRACE(press.text);
        QKeyEvent event(QEvent::KeyPress, press.key, Qt::ShiftModifier, press.scanCode, 0, 0,
                        QString::fromLatin1(press.text));
        QApplication::sendEvent(Focus() != nullptr ? Focus() : view.get(), &event);
        EXPECT_EQ(view->SelectedPanel, press.panel);
        EXPECT_EQ(Focus(), view->Slider(press.panel));
    }
    // The keypad's keys are other keys, shifted or not.
    QKeyEvent keypad(QEvent::KeyPress, Qt::Key_Home, Qt::ShiftModifier | Qt::KeypadModifier, 79, 0,
                     0, QString());
    QApplication::sendEvent(Focus(), &keypad);
    EXPECT_EQ(view->SelectedPanel, 6);
}

TEST_F(TrainViewTest, KeysInAFocusedSelectorStayWithTheSelector) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_1);
    view->Selector(3)->setFocus();
    ASSERT_EQ(Focus(), view->Selector(3));
    QTest::keyClick(Focus(), Qt::Key_Tab);
    QTest::keyClick(Focus(), Qt::Key_R);
    EXPECT_EQ(view->SelectedPanel, 0);
    EXPECT_EQ(Slot(3).Direction, 1);
    EXPECT_EQ(Slot(0).Direction, 1);
}

// --- slider ---

TEST_F(TrainViewTest, OneKeyPressInASliderSendsTwiceWithTheSameState) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_1);
    struct Step {
        Qt::Key key;
        int speedStep;
    };
    const std::vector<Step> steps = {
        {Qt::Key_Up, 1},    {Qt::Key_Home, 14},   {Qt::Key_PageDown, 12}, {Qt::Key_Right, 11},
        {Qt::Key_Down, 10}, {Qt::Key_PageUp, 12}, {Qt::Key_Left, 13},     {Qt::Key_End, 0}};
    for (const Step& s : steps) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        Forget();
        QTest::keyClick(view->Slider(0), s.key);
        EXPECT_EQ(Slot(0).SpeedStep, s.speedStep);
        const Packet sent = LocoPacket(0, 3, Base | Fwd | Lit | s.speedStep);
        EXPECT_EQ(Packets(), (std::vector<Packet>{sent, sent}));
    }
}

TEST_F(TrainViewTest, ADragSendsAtEveryStepOnlyWhenScrollTrackIsSet) {
    for (const int scrollTrack : {1, 0}) {
        SCOPED_TRACE(scrollTrack);
        view.reset();
        StartDefault("[Compatibility]\nScrollTrack=" + std::to_string(scrollTrack) + "\n");
        CThrottleSlider* slider = view->Slider(0);
        DisplayPaints paints(view.get(), view->DisplayRect[0]);
        // The thumb moves with the mouse as QSlider drags it.
        slider->setSliderDown(true);
        for (int position = 13; position >= 10; --position) slider->setSliderPosition(position);
        EXPECT_EQ(Slot(0).SpeedStep, 4);  // the slot follows the drag either way
        EXPECT_EQ(Packets().size(), scrollTrack == 1 ? 4u : 0u);
        // Without sending, the display is not repainted during the drag.
        EXPECT_EQ(paints.count, scrollTrack == 1 ? 4 : 0);
        Forget();
        slider->setSliderDown(false);
        const Packet last = LocoPacket(0, 3, Base | Fwd | Lit | 4);
        // Thumb position and end of tracking.
        EXPECT_EQ(Packets(), (std::vector<Packet>{last, last}));
    }
}

TEST_F(TrainViewTest, AClickOnASliderSelectsItsPanel) {
    StartDefault();
    QSignalSpy focus(view->Slider(5), &CThrottleSlider::PanelFocus);
    QTest::mouseClick(view->Slider(5), Qt::LeftButton, {}, QPoint(19, 5));
    ASSERT_EQ(focus.count(), 1);
    EXPECT_EQ(focus.at(0).at(0).toInt(), 5);
    EXPECT_EQ(view->SelectedPanel, 5);
}

// --- mouse on the displays ---

TEST_F(TrainViewTest, ClicksOnADisplaySwitchLightAndDirection) {
    StartDefault();
    struct Click {
        QPoint at;      // inside the display
        int speedByte;  // -1: nothing sent
    };
    const std::vector<Click> clicks = {
        {{5, 60}, Base | Fwd},          // light strip
        {{15, 119}, Base | Fwd | Lit},  // its last column and row
        {{50, 110}, Base | Lit},        // reverse area
        {{105, 39}, Base | Fwd | Lit},  // forward area's far corner
        {{20, 10}, -1},                 // between the strip and the direction areas
        {{60, 60}, -1},                 // the middle band
        {{16, 5}, -1},
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::to_string(c.at.x()) + "," + std::to_string(c.at.y()));
        Forget();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(1, c.at.x(), c.at.y()));
        if (c.speedByte < 0) {
            EXPECT_TRUE(Packets().empty());
        } else {
            EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(1, 5, c.speedByte)}));
        }
    }
    // A click selects no panel: the one chosen at start stays.
    EXPECT_EQ(view->SelectedPanel, 0);
}

TEST_F(TrainViewTest, WithTheGameportOnlyPanelsFiveToEightReactToClicks) {
    StartDefault("[System]\nJoystickControlled=1\n");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(1, 50, 110));
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(Slot(1).Direction, 1);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(5, 50, 110));
    EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(5, Empty, Base | Lit)}));
    // The menu command hands panels 1 to 4 back to the mouse.
    view->OnJoystickControl();
    Forget();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(1, 50, 110));
    EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(1, 5, Base | Lit)}));
}

// With no joystick attached, panels 1 to 4 ignored the desk and nothing said why. The operator is
// told once which joystick is missing, and its panels stay drivable from the desk.
TEST_F(TrainViewTest, AMissingJoystickLeftItsPanelsUndrivable) {
    gameport.readable = {false, false, true, true};
    StartDefault("[System]\nJoystickControlled=1\n");
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Joystick A ist nicht angeschlossen. Die Regler 1 und 2 bleiben am Pult bedienbar.");
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(1, 50, 110));
    EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(1, 5, Base | Lit)}));
    Forget();
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(2, 50, 110));
    EXPECT_TRUE(Packets().empty());
    // Told once: polls and a new set-up say nothing more.
    for (int tick = 0; tick < 6; ++tick) {
        const int id = timers.OnlyArmed();
        clock.Advance(*timers.Interval(id));
        view->OnTimer(id);
    }
    view->OnInitialUpdate();
    EXPECT_EQ(messages.shown.size(), 1u);
    // Switched on again from the menu, the operator hears it again.
    view->OnJoystickControl();
    view->OnJoystickControl();
    EXPECT_EQ(messages.shown.size(), 2u);
}

TEST_F(TrainViewTest, WithTheCardNoClickOnAnyDisplayActs) {
    StartDefault("[System]\nIoCardControlled=1\n");
    for (int panel : {0, 5}) {
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(panel, 5, 60));
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, DisplayPoint(panel, 50, 110));
    }
    EXPECT_TRUE(Packets().empty());
    // The keys still work on every panel.
    QTest::keyClick(view.get(), Qt::Key_1);
    QTest::keyClick(Focus(), Qt::Key_R);
    EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(0, 3, Base | Lit)}));
}

// --- menu command 32776 ---

TEST_F(TrainViewTest, TheJoystickCommandTogglesTheFlagAndItsCheckMark) {
    StartDefault();
    QSignalSpy changed(view.get(), &CTrainView::JoystickControlChanged);
    EXPECT_FALSE(view->JoystickControlChecked());
    view->OnJoystickControl();
    EXPECT_TRUE(view->JoystickControlChecked());
    EXPECT_TRUE(view->Desk().JoystickControlled());
    view->OnJoystickControl();
    EXPECT_FALSE(view->JoystickControlChecked());
    ASSERT_EQ(changed.count(), 2);
    EXPECT_TRUE(changed.at(0).at(0).toBool());
    EXPECT_FALSE(changed.at(1).at(0).toBool());
}

// --- loco selection ---

TEST_F(TrainViewTest, SelectingALocoStopsTheOldOneAndStartsTheNewOneAtTheBottom) {
    StartDefault();
    Slot(2).Address = EmptySlot;  // loco 7 is free
    Slot(1).Direction = 0;
    Slot(1).Headlight = 0;
    QTest::keyClick(view->Slider(1), Qt::Key_Home);  // full speed
    Forget();
    CLocoSelector* selector = view->Selector(1);
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);  // position 1 -> 2: loco 5 -> loco 7
    ASSERT_EQ(selector->currentIndex(), 2);
    EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(1, 5, Base | Fwd),     // old loco stops
                                              LocoPacket(1, 7, Base | Fwd)}));  // new at step 0
    // The slider follows the step: no jump to the old speed at the next touch.
    EXPECT_EQ(view->Slider(1)->value(), 14);
    EXPECT_EQ(messages.beeps, 0);
}

// Up in a closed selector picked the next loco and moved the focus to the slider, so the next
// Up (or Home, or a held key) sped that loco up. Keys in a closed selector stay with it.
TEST_F(TrainViewTest, KeysInAClosedSelectorNeverRaiseAStep) {
    StartDefault();
    Slot(2).Address = EmptySlot;  // loco 7 is free
    CLocoSelector* selector = view->Selector(1);
    selector->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Up, Qt::Key_Home, Qt::Key_Down,
                        Qt::Key_End, Qt::Key_PageUp}) {
        QTest::keyClick(Focus(), key);
        EXPECT_EQ(Focus(), selector) << key;
    }
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Slot(i).SpeedStep, 0) << i;
    for (const Packet& packet : Packets()) EXPECT_EQ(packet[5] & 0x0F, 0);
    // A pick from the open list hands the keys back to the panel.
    selector->showPopup();
    QTest::keyClick(selector->view(), Qt::Key_Return);
    EXPECT_EQ(Focus(), view->Slider(1));
}

// Choosing the shown loco again in the open list, the natural way to leave it, stopped the loco
// and sent two packets.
TEST_F(TrainViewTest, RePickingTheShownLocoInTheListStoppedIt) {
    StartDefault();
    QTest::keyClick(view->Slider(1), Qt::Key_Home);
    Forget();
    CLocoSelector* selector = view->Selector(1);
    selector->setFocus();
    selector->showPopup();
    QAbstractItemView* list = selector->view();
    ASSERT_TRUE(list->isVisible());
    QSignalSpy picked(selector, &CLocoSelector::LocoSelected);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_EQ(picked.count(), 1);
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(Slot(1).SpeedStep, 14);
    EXPECT_EQ(view->Slider(1)->value(), 0);
    EXPECT_EQ(selector->currentIndex(), 1);
    // The keys drive the panel again.
    EXPECT_EQ(Focus(), view->Slider(1));
    EXPECT_EQ(view->SelectedPanel, 1);
}

// Picking the loco of another panel sent it a stop from the picking panel; now the driving panel
// keeps it, whichever number it has, and the picking panel ends up empty.
TEST_F(TrainViewTest, PickingTheLocoOfAnotherPanelStoppedIt) {
    struct Case {
        int picking;
        Qt::Key key;
        int driving;
        int oldAddress;
    };
    for (const Case c : {Case{2, Qt::Key_Home, 0, 7}, Case{0, Qt::Key_End, 2, 3}}) {
        SCOPED_TRACE(c.picking);
        view.reset();
        StartDefault();
        Slot(c.driving).SpeedStep = 6;
        CLocoSelector* selector = view->Selector(c.picking);
        selector->setFocus();
        QTest::keyClick(selector, c.key);
        EXPECT_EQ(Packets(),
                  (std::vector<Packet>{LocoPacket(c.picking, c.oldAddress, Base | Fwd | Lit),
                                       LocoPacket(c.picking, Empty, Base | Fwd | Lit)}));
        EXPECT_EQ(messages.beeps, 1);
        EXPECT_EQ(selector->currentIndex(), -1);
        EXPECT_EQ(Slot(c.picking).Address, EmptySlot);
        EXPECT_EQ(Slot(c.driving).SpeedStep, 6);
        EXPECT_EQ(view->Selector(c.driving)->currentIndex(), c.driving == 0 ? 0 : 2);
        // Picked by a key in the closed selector: the keys stay with the selector.
        EXPECT_EQ(Focus(), selector);
    }
}

// The wheel turned over a closed list switched the panel's loco (and stopped the train).
TEST_F(TrainViewTest, TheWheelOverAClosedSelectorSwitchedLocos) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_1);
    CLocoSelector* selector = view->Selector(1);
    const QPointF at = QPointF(selector->rect().center());
    QWheelEvent wheel(at, selector->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(selector, &wheel);
    EXPECT_EQ(selector->currentIndex(), 1);
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(Focus(), view->Slider(0));

    // With the keyboard focus the wheel works the list, as its keys do.
    Slot(2).Address = EmptySlot;  // loco 7 is free
    selector->setFocus();
    QWheelEvent again(at, selector->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(selector, &again);
    EXPECT_EQ(selector->currentIndex(), 2);
}

// After "new" or "open" every slider went back to the bottom while the locos ran on, so the
// next slider key jumped a running loco to step 1.
TEST_F(TrainViewTest, AfterNewTheSlidersShowedStopWhileTheLocosRan) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_2);
    for (int n = 0; n < 5; ++n) QTest::keyClick(Focus(), Qt::Key_Up);
    ASSERT_EQ(Slot(1).SpeedStep, 5);
    view->OnInitialUpdate();
    EXPECT_EQ(view->Slider(1)->value(), 9);
    EXPECT_EQ(view->Slider(0)->value(), 14);
    EXPECT_EQ(Focus(), view->Slider(1));
    Forget();
    QTest::keyClick(Focus(), Qt::Key_Up);
    EXPECT_EQ(Slot(1).SpeedStep, 6);
    ASSERT_FALSE(Packets().empty());
    EXPECT_EQ(Packets().front(), LocoPacket(1, 5, Base | Fwd | Lit | 6));
}

// --- painting ---

TEST_F(TrainViewTest, TheSelectedPanelIsDrawnInItsOwnColourWithTheProfilesColours) {
    StartDefault(
        "[Colors]\nSpeed_R=10\nSpeed_G=20\nSpeed_B=30\nSpeedSelected_R=266\nSpeedSelected_G=40\n"
        "SpeedSelected_B=50\nSpeedBk_R=60\nSpeedBk_G=70\nSpeedBk_B=80\n");
    QTest::keyClick(view.get(), Qt::Key_1);
    const QImage desk = view->grab().toImage();
    // Arrow row 20 and the shadow under the base.
    EXPECT_EQ(DisplayPixel(desk, 0, 56, 20), QColor(10, 40, 50));  // 266 keeps its low 8 bits
    EXPECT_EQ(DisplayPixel(desk, 1, 56, 20), QColor(10, 20, 30));
    EXPECT_EQ(DisplayPixel(desk, 0, 40, 31), QColor(60, 70, 80));
    EXPECT_EQ(DisplayPixel(desk, 1, 40, 31), QColor(60, 70, 80));
    // An empty panel's display is black inside its edge.
    EXPECT_EQ(DisplayPixel(desk, 3, 56, 20), QColor(Qt::black));
    // Background and the panel frame's etched edge.
    EXPECT_EQ(desk.pixelColor(1, 1), DeskColors::Background());
    EXPECT_EQ(desk.pixelColor(view->PanelFrame[0].topLeft() + QPoint(5, 0)),
              DeskColors::EdgeShadow());
    EXPECT_EQ(desk.pixelColor(view->PanelFrame[0].topLeft() + QPoint(5, 1)),
              DeskColors::EdgeHighlight());
}

TEST_F(TrainViewTest, ADirectionChangeSwapsTheArrow) {
    StartDefault();
    QTest::keyClick(view.get(), Qt::Key_1);
    QTest::keyClick(Focus(), Qt::Key_R);
    const QImage desk = view->grab().toImage();
    EXPECT_EQ(DisplayPixel(desk, 0, 56, 20), QColor(Qt::black));
    EXPECT_EQ(DisplayPixel(desk, 0, 56, 100), QColor(255, 255, 0));
}

// --- stop all ---

// Escape and Pause stop every occupied panel wherever the focus is: on the desk, in a slider,
// in a loco selector.
TEST_F(TrainViewTest, EscapeAndPauseStopEveryPanelWhereverTheFocusIs) {
    StartDefault();
    struct Case {
        Qt::Key key;
        QWidget* focus;
    };
    const Case cases[] = {{Qt::Key_Escape, view.get()},
                          {Qt::Key_Pause, view->Slider(1)},
                          {Qt::Key_Escape, view->Selector(4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.focus->objectName().toStdString());
        for (int i = 0; i < 3; ++i) {
            Slot(i).SpeedStep = static_cast<uint8_t>(4 + i);
            view->Slider(i)->setValue(10 - i);
        }
        Slot(1).Direction = 0;
        c.focus->setFocus();
        Forget();

        QTest::keyClick(c.focus, c.key);

        EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(0, 3, Base | Fwd | Lit),
                                                  LocoPacket(1, 5, Base | Lit),
                                                  LocoPacket(2, 7, Base | Fwd | Lit)}));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(view->Slider(i)->value(), 14);
        EXPECT_EQ(status.notices, std::vector<std::string>{"Alle Loks angehalten (3 Loks)"});
    }
}

// --- scale ---

// A larger window shows the desk larger by one factor: every control and display at its
// scaled place, the layout's units unchanged, and a click hits what is drawn under it.
TEST_F(TrainViewTest, AtTwiceTheSizeEverythingScalesAndClicksLandWhereDrawn) {
    StartDefault();
    view->resize(1280, 960);
    view->SetScale(2.0);
    QCoreApplication::processEvents();
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const QPoint o = PanelGeometry::PanelOrigin(i);
        EXPECT_EQ(view->DisplayRect[i], QRect(o.x(), o.y() + 58, 106, 120));
        EXPECT_EQ(view->Slider(i)->geometry(), QRect(2 * (o.x() + 106), 2 * (o.y() + 58), 76, 240));
        EXPECT_EQ(view->Selector(i)->pos(), 2 * o);
        EXPECT_EQ(view->Selector(i)->width(), 290);
        EXPECT_LE(view->Selector(i)->geometry().bottom(), 2 * (o.y() + 58) - 1);
        EXPECT_EQ(view->Selector(i)->MeasureItem(), 88);
    }
    // Drawn where the layout says, twice as large: panel 2's arrow, its black field and the
    // frame's etched edge.
    const QImage desk = view->grab().toImage();
    EXPECT_EQ(desk.pixelColor(2 * DisplayPoint(1, 56, 20)), QColor(255, 0, 0));
    EXPECT_EQ(desk.pixelColor(2 * DisplayPoint(1, 56, 20) + QPoint(1, 1)), QColor(255, 0, 0));
    EXPECT_EQ(desk.pixelColor(2 * DisplayPoint(1, 56, 50)), QColor(Qt::black));
    EXPECT_EQ(desk.pixelColor(2 * view->PanelFrame[1].topLeft() + QPoint(10, 0)),
              DeskColors::EdgeShadow());
    EXPECT_EQ(desk.pixelColor(2 * view->PanelFrame[1].topLeft() + QPoint(10, 3)),
              DeskColors::EdgeHighlight());

    struct Click {
        QPoint pixel;   // in the scaled display
        int speedByte;  // -1: nothing sent
    };
    const std::vector<Click> clicks = {
        {{10, 120}, Base | Fwd},        // light strip
        {{31, 239}, Base | Fwd | Lit},  // its last pixel: the strip's last unit
        {{32, 10}, -1},                 // the first pixel past it
        {{101, 221}, Base | Lit},       // reverse area
        {{211, 79}, Base | Fwd | Lit},  // forward area's far corner
        {{120, 120}, -1},               // the middle band
    };
    for (const Click& c : clicks) {
        SCOPED_TRACE(std::to_string(c.pixel.x()) + "," + std::to_string(c.pixel.y()));
        Forget();
        QTest::mouseClick(view.get(), Qt::LeftButton, {}, 2 * DisplayPoint(1, 0, 0) + c.pixel);
        if (c.speedByte < 0) {
            EXPECT_TRUE(Packets().empty());
        } else {
            EXPECT_EQ(Packets(), (std::vector<Packet>{LocoPacket(1, 5, c.speedByte)}));
        }
    }
    // The keys drive the panels as before.
    Forget();
    QTest::keyClick(view.get(), Qt::Key_3);
    QTest::keyClick(Focus(), Qt::Key_Up);
    EXPECT_EQ(Slot(2).SpeedStep, 1);
    EXPECT_EQ(view->Slider(2)->value(), 13);

    // Back at the default size everything is where it was.
    view->SetScale(1.0);
    EXPECT_EQ(view->Slider(5)->geometry(), QRect(162 + 106, 216 + 58, 38, 120));
    EXPECT_EQ(view->Selector(5)->MeasureItem(), 44);
}

// A loco with momentum: the slider shows the target at once, the display shows the walk to
// come on its gauge, and "B" brakes the selected panel; nothing goes out until a tick.
TEST_F(TrainViewTest, MomentumSliderShowsTheTargetAndTheDisplayTheWalk) {
    std::string roster = Definitions();
    roster.insert(roster.find("Name=Drei\n") + 10, "Acceleration=28\nBraking=14\n");
    Start(roster + Selection);
    ASSERT_EQ(doc->Definition(3).Acceleration, 28) << roster;
    QTest::keyClick(view.get(), Qt::Key_1);
    QTest::keyClick(view->Slider(0), Qt::Key_Home);
    EXPECT_EQ(view->Slider(0)->value(), 0);
    EXPECT_TRUE(Packets().empty());
    EXPECT_EQ(Slot(0).SpeedStep, 0);
    const QImage walking = view->grab().toImage();
    EXPECT_EQ(DisplayPixel(walking, 0, MomentumGauge::Left, MomentumGauge::Segment(14).top()),
              MomentumGauge::Accelerating());
    // No gauge on the panel of a loco without momentum.
    EXPECT_EQ(DisplayPixel(walking, 1, MomentumGauge::Left, MomentumGauge::Segment(1).top()),
              QColor(Qt::black));

    QTest::keyClick(view->Slider(0), Qt::Key_B);
    EXPECT_EQ(view->Slider(0)->value(), CThrottleSlider::MaxPosition);
    EXPECT_EQ(view->Desk().Target(0), (DriveState{0, 1}));
    const QImage stopped = view->grab().toImage();
    EXPECT_EQ(DisplayPixel(stopped, 0, MomentumGauge::Left, MomentumGauge::Segment(14).top()),
              QColor(Qt::black));
}
