// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "analoginputsdlg.h"
#include "fakejoysticks.h"
#include "gameportinput.h"
#include "gameportinputsdlg.h"
#include "iocardinput.h"
#include "manualtickclock.h"
#include "profile.h"
#include "simulatediocard.h"
#include "tempfolder.h"

namespace {

const QString NoDriver = QString::fromUtf8("Kein Jostick Treiber installiert");
const QString BadId = QString::fromUtf8("Joystick-Nr. ungültig");
const QString Unplugged = QString::fromUtf8("Fahrtenregler nicht angesteckt.");

struct GameportMonitor {
    GameportMonitor() { gameport.UseProfile(&profile); }

    void Refresh() { dialog.OnTimer(CGameportInputsDlg::RefreshTimerId); }
    QPushButton* Button(int id) {
        return dialog.findChild<QPushButton*>(QString("control%1").arg(id));
    }

    TempFolder folder;
    Profile profile{folder.File("Movena.ini")};
    FakeJoysticks joysticks;
    CGameportInput gameport{joysticks};
    CGameportInputsDlg dialog{gameport};
};

struct CardMonitor {
    CardMonitor() {
        card.UseProfile(&profile);
        card.UsePorts(&simulated);
    }

    void Refresh(CAnalogInputsDlg& dialog) { dialog.OnTimer(CAnalogInputsDlg::RefreshTimerId); }

    TempFolder folder;
    Profile profile{folder.File("Movena.ini")};
    ManualTickClock clock;
    CIoCardInput card{clock};
    SimulatedIoCard simulated{card};
};

// The refresh timer of a dialog: its interval while armed, 0 when nothing is pending.
int PendingRefreshMs(const QDialog& dialog) {
    const auto timers = dialog.findChildren<QTimer*>();
    for (const QTimer* timer : timers) {
        if (timer->isActive() && timer->isSingleShot()) return timer->interval();
    }
    return 0;
}

}  // namespace

TEST(MonitorTimers, FirstRefreshAfterHalfASecondThenEveryTenthForTheGameport) {
    GameportMonitor monitor;
    EXPECT_EQ(PendingRefreshMs(monitor.dialog), 500);
    monitor.Refresh();
    EXPECT_EQ(PendingRefreshMs(monitor.dialog), 100);

    CardMonitor card;
    CAnalogInputsDlg dialog(card.card);
    EXPECT_EQ(PendingRefreshMs(dialog), 100);
    card.Refresh(dialog);
    EXPECT_EQ(PendingRefreshMs(dialog), 100);
}

TEST(GameportMonitor, ShowsCentredStepsAndCalibrationOfEachAxis) {
    GameportMonitor monitor;
    EXPECT_EQ(monitor.dialog.windowTitle(), "Gameport Inputs");
    for (int axis = 0; axis < 4; ++axis) EXPECT_EQ(monitor.dialog.FieldText(axis), "-----");

    // X at 25000 of 32767 is nine sixteenths of the half above the middle: step 7 forward in
    // centred mode, whatever the end-to-end reading would be.
    monitor.joysticks.position[0] = {.X = 50000, .Y = 0, .Buttons = 0};
    monitor.joysticks.position[1] = {.X = 32768, .Y = 65535, .Buttons = 0};
    monitor.Refresh();

    EXPECT_EQ(monitor.dialog.FieldText(0),
              QString::fromUtf8("Fahrstufe: 07 Vorwärts  [OT:32000 UT:0]"));
    EXPECT_EQ(monitor.dialog.FieldText(1),
              QString::fromUtf8("Fahrstufe: 14 Rückwärts  [OT:32000 UT:0]"));
    EXPECT_EQ(monitor.dialog.FieldText(2),
              QString::fromUtf8("Fahrstufe: 00 Vorwärts  [OT:32000 UT:0]"));
    EXPECT_EQ(monitor.dialog.FieldText(3),
              QString::fromUtf8("Fahrstufe: 14 Vorwärts  [OT:32000 UT:0]"));
}

TEST(GameportMonitor, AJoystickThatCannotBeReadShowsWhyInItsFirstField) {
    struct Case {
        int resultA;
        int resultB;
        QString texts[4];
    };
    const QString axisLine = QString::fromUtf8("Fahrstufe: 00 Vorwärts  [OT:32000 UT:0]");
    const Case cases[] = {
        {JoystickResult::NoDriver, JoystickResult::NoDriver, {NoDriver, "", NoDriver, ""}},
        {JoystickResult::Unplugged, JoystickResult::Read, {Unplugged, "", axisLine, axisLine}},
        {JoystickResult::Read, JoystickResult::BadJoystickId, {axisLine, axisLine, BadId, ""}},
    };
    for (const Case& c : cases) {
        GameportMonitor monitor;
        monitor.joysticks.position[0] = {.X = 32768, .Y = 32768, .Buttons = 0};
        monitor.joysticks.position[1] = {.X = 32768, .Y = 32768, .Buttons = 0};
        monitor.joysticks.result = {c.resultA, c.resultB};
        monitor.Refresh();
        for (int axis = 0; axis < 4; ++axis) {
            EXPECT_EQ(monitor.dialog.FieldText(axis), c.texts[axis])
                << c.resultA << "/" << c.resultB << " axis " << axis;
        }
    }
}

TEST(GameportMonitor, CalibrationButtonsStoreTheEndsAtOnceAndShowThemNextRefresh) {
    GameportMonitor monitor;
    monitor.joysticks.position[0] = {.X = 201, .Y = 32768, .Buttons = 0};
    QTest::mouseClick(monitor.Button(1006), Qt::LeftButton);
    monitor.joysticks.position[0].X = 63001;
    QTest::mouseClick(monitor.Button(1005), Qt::LeftButton);
    EXPECT_EQ(ReadBytes(monitor.folder.File("Movena.ini")), "[Gameport]\nUT_1=100\nOT_1=31500\n");

    monitor.Refresh();
    EXPECT_EQ(monitor.dialog.FieldText(0),
              QString::fromUtf8("Fahrstufe: 14 Vorwärts  [OT:31500 UT:100]"));

    // Each button calibrates its own axis and end.
    monitor.joysticks.position[1] = {.X = 1000, .Y = 3000, .Buttons = 0};
    QTest::mouseClick(monitor.Button(1010), Qt::LeftButton);
    QTest::mouseClick(monitor.Button(1011), Qt::LeftButton);
    EXPECT_EQ(monitor.gameport.LowerEnd(2), 500);
    EXPECT_EQ(monitor.gameport.UpperEnd(3), 1500);
}

TEST(CardMonitor, ShowsRawBitsStepDirectionLightAndTheDigitalWord) {
    CardMonitor monitor;
    CAnalogInputsDlg dialog(monitor.card);
    EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("Analoge Eingänge"));
    EXPECT_EQ(dialog.ChannelText(0), "");

    monitor.simulated.SetRawValue(0, 0x3F);
    monitor.simulated.SetRawValue(7, 0xED);
    monitor.simulated.SetDigitalWord(0x0155);
    monitor.Refresh(dialog);

    EXPECT_EQ(dialog.ChannelText(0), QString::fromUtf8("  3F  00111111  -> 3 Vorwärts  Licht Ein"));
    EXPECT_EQ(dialog.ChannelText(4), QString::fromUtf8("  00  00000000  -> 0 Vorwärts  Licht Ein"));
    EXPECT_EQ(dialog.ChannelText(7),
              QString::fromUtf8("  ED  11101101  -> 13 Rückwärts  Licht Ein"));
    EXPECT_EQ(dialog.DigitalText(), "  0155  0000000101010101");
}

TEST(CardMonitor, AFailedPollShowsFehlerInEveryChannelAndStillTheWord) {
    CardMonitor monitor;
    CAnalogInputsDlg dialog(monitor.card);
    monitor.simulated.SetDigitalWord(0xA5A5);
    monitor.simulated.SetStuck(3, true);
    monitor.Refresh(dialog);

    for (int k = 0; k < 8; ++k) EXPECT_EQ(dialog.ChannelText(k), "Fehler !") << k;
    EXPECT_EQ(dialog.DigitalText(), "  A5A5  1010010110100101");
}

TEST(CardMonitor, OpeningReadsTheCardSettingsAgain) {
    CardMonitor monitor;
    WriteBytes(monitor.folder.File("Movena.ini"), "[IoCard]\nBaseAddressAnalog=280\n");
    CAnalogInputsDlg dialog(monitor.card);
    EXPECT_EQ(monitor.card.AnalogBase(), 0x280);
    monitor.simulated.SetRawValue(1, 0x80);
    monitor.Refresh(dialog);
    EXPECT_EQ(dialog.ChannelText(1), QString::fromUtf8("  80  10000000  -> 7 Vorwärts  Licht Ein"));
}
