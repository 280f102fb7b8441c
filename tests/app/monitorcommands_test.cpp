// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include "commandids.h"
#include "desktemplate.h"
#include "fakejoysticks.h"
#include "handcontrollerset.h"
#include "mainframe.h"
#include "manualtickclock.h"
#include "movenaapp.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"
#include "x86cardports.h"

namespace {

struct DeskWithControllers {
    explicit DeskWithControllers(const TempFolder& folder) {
        app.Controllers = &controllers;
        app.LocateProfile(folder.File("movena"));
        desk.OnFileNew();
    }

    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    HandControllerSet controllers{clock, std::make_unique<FakeJoysticks>()};
    CDeskTemplate desk{app, clock, messages};
};

}  // namespace

// Both monitors pause the desk's sending while they are open, whatever it was before.
TEST(MonitorCommands, SendingPausesWhileTheMonitorIsOpenAndResumesAfter) {
    for (int command : {CommandId::GameportMonitor, CommandId::IoCardMonitor}) {
        TempFolder folder;
        DeskWithControllers run(folder);
        run.app.SendEnabled = 7;
        int sendEnabledInside = -1;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            sendEnabledInside = run.app.SendEnabled;
            title = dialog->windowTitle();
            dialog->reject();  // Escape and the system menu close it the same way
        });
        run.desk.Frame()->CommandAction(command)->trigger();

        EXPECT_EQ(sendEnabledInside, 0) << command;
        EXPECT_EQ(run.app.SendEnabled, 1) << command;
        EXPECT_EQ(title, command == CommandId::GameportMonitor
                             ? QString("Gameport Inputs")
                             : QString::fromUtf8("Analoge Eingänge"));
    }
}

// The simulated card needs no rights, so it is never reported; the real card out of reach is
// reported once when card control is on.
TEST(MonitorCommands, AnUnreachableCardIsReportedOnceOnlyWhenCardControlIsOn) {
    // Never touch a real card's ports from a test: where they can be reached, skip.
    if (X86CardPorts().Reach(0x300, 4)) GTEST_SKIP() << "this process reaches the card's ports";
    struct Case {
        const char* profile;
        std::size_t messages;
    };
    const Case cases[] = {
        {"[System]\nIoCardControlled=1\n", 1},
        {"[System]\nIoCardControlled=0\n", 0},
        {"[System]\nIoCardControlled=1\n[IoCard]\nSimulated=1\n", 0},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(folder.File("Movena.ini"), c.profile);
        DeskWithControllers run(folder);
        run.desk.OnFileNew();  // a second "new" tells nothing again
        ASSERT_EQ(run.messages.shown.size(), c.messages) << c.profile;
        if (c.messages == 1) {
            EXPECT_NE(run.messages.shown[0].text.find("CAP_SYS_RAWIO"), std::string::npos);
            EXPECT_NE(run.messages.shown[0].text.find("300 bis 303"), std::string::npos);
        }
    }
}
