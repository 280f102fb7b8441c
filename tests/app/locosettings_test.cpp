// SPDX-License-Identifier: GPL-3.0-or-later
// Command 32777 in the wired program: the definitions dialog runs with sending paused, and the
// panels offer the changed roster as soon as it has closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "desktemplate.h"
#include "locodefinitionsdlg.h"
#include "locoselector.h"
#include "mainframe.h"
#include "manualtickclock.h"
#include "movenaapp.h"
#include "movenadoc.h"
#include "recordingmessagesink.h"
#include "tempfolder.h"
#include "trainview.h"

TEST(LocoSettingsCommand, RunsTheDialogWithSendingPausedAndRefillsTheSelectorsAfter) {
    TempFolder folder;
    WriteBytes(
        folder.File("Movena.ini"),
        "[LocDef_03]\nName=BR 218\n[LocDef_07]\nName=V 100\n[LastSelection]\nLoc1=3\nLoc2=7\n");
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    CDeskTemplate desk{app, clock, messages};
    app.LocateProfile(folder.File("movena"));
    desk.OnFileNew();

    int sendEnabledWhileOpen = -1;
    std::string shownFirst;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CLocoDefinitionsDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        sendEnabledWhileOpen = app.SendEnabled;
        shownFirst = dialog->Field(CLocoDefinitionsDlg::NameId)->text().toStdString();
        // Delete the shown loco (3, driven by panel 1), then leave by the close box.
        dialog->Button(CLocoDefinitionsDlg::DeleteId)->click();
        dialog->close();
    });
    desk.Frame()->CommandAction(32777)->trigger();

    EXPECT_EQ(sendEnabledWhileOpen, 0);
    EXPECT_EQ(app.SendEnabled, 1);
    EXPECT_EQ(shownFirst, "BR 218");
    CLocoSelector* selector = desk.View()->Selector(0);
    ASSERT_EQ(selector->LocoCount(), 1);
    EXPECT_EQ(selector->LocoName(0), "V 100");
    EXPECT_EQ(selector->currentIndex(), -1);
    EXPECT_EQ(desk.Doc()->Slots[0].Address, 3);
    EXPECT_EQ(desk.View()->Selector(1)->currentIndex(), 0);
}
