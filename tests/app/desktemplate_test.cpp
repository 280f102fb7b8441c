// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktemplate.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <filesystem>

#include "mainframe.h"
#include "manualtickclock.h"
#include "movenaapp.h"
#include "movenadoc.h"
#include "pseudoterminal.h"
#include "recordingmessagesink.h"
#include "steadytickclock.h"
#include "tempfolder.h"

namespace {

struct DeskUnderTest {
    explicit DeskUnderTest(const TempFolder& folder) {
        app.LocateProfile(folder.File("movena"));
        desk.OnFileNew();
    }

    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    CDeskTemplate desk{app, clock, messages};
};

}  // namespace

TEST(DeskTemplate, ClosingTheMainWindowSavesThePanelsLocos) {
    TempFolder folder;
    DeskUnderTest run(folder);
    run.desk.Doc()->Slots[0].Address = 4;
    run.desk.Frame()->close();
    QCoreApplication::processEvents();

    const std::string profile = ReadBytes(folder.File("Movena.ini"));
    EXPECT_NE(profile.find("[LastSelection]\nLoc1=4\nLoc2=255\n"), std::string::npos) << profile;
    EXPECT_TRUE(run.messages.shown.empty());
}

TEST(DeskTemplate, AProfileThatCannotBeWrittenIsReportedOnce) {
    TempFolder folder;
    // A folder where the profile should be: every write fails, also for root.
    std::filesystem::create_directory(folder.File("Movena.ini"));
    DeskUnderTest run(folder);

    run.desk.CloseDocument();
    run.desk.Frame()->close();  // the window closing afterwards asks nothing more

    ASSERT_EQ(run.messages.shown.size(), 1u);
    EXPECT_EQ(run.messages.shown[0].title, "Movena Fehler");
    EXPECT_NE(run.messages.shown[0].text.find(folder.File("Movena.ini")), std::string::npos);
    EXPECT_EQ(run.messages.shown[0].icon, MessageIcon::Error);
}

// The save on the session manager's request counted as the final close: after a cancelled
// logout nothing was saved any more.
TEST(DeskTemplate, ACancelledLogoutLostTheLaterChanges) {
    TempFolder folder;
    DeskUnderTest run(folder);
    run.desk.SaveForSession();
    EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("Loc1=255\n"), std::string::npos);

    run.desk.Doc()->Slots[0].Address = 7;  // the logout was cancelled; the operator goes on
    run.desk.Frame()->close();
    QCoreApplication::processEvents();
    EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("Loc1=7\n"), std::string::npos);
    EXPECT_TRUE(run.messages.shown.empty());
}

// At a shutdown nobody may be at the screen: a failed save went into a box that waited for a
// click, and the program never ended.
TEST(DeskTemplate, AFailedSaveOnShutdownWaitedForAClick) {
    TempFolder folder;
    std::filesystem::create_directory(folder.File("Movena.ini"));
    DeskUnderTest run(folder);

    testing::internal::CaptureStderr();
    const int status = run.desk.SaveForShutdown();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(status, 0);
    EXPECT_NE(told.find(folder.File("Movena.ini")), std::string::npos) << told;
    EXPECT_TRUE(run.messages.shown.empty());
}

TEST(DeskTemplate, AShutdownSavesTheRosterUnlessTheCloseHasSavedIt) {
    TempFolder folder;
    DeskUnderTest run(folder);
    run.desk.Doc()->Slots[2].Address = 9;
    EXPECT_EQ(run.desk.SaveForShutdown(), 0);
    EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("Loc3=9\n"), std::string::npos);

    TempFolder closedFirst;
    DeskUnderTest closed(closedFirst);
    closed.desk.Frame()->close();
    QCoreApplication::processEvents();
    std::filesystem::remove(closedFirst.File("Movena.ini"));
    EXPECT_EQ(closed.desk.SaveForShutdown(), 0);
    EXPECT_FALSE(std::filesystem::exists(closedFirst.File("Movena.ini")));
}

TEST(DeskTemplate, OpeningALayoutFileFillsTheGridAndShowsItsName) {
    TempFolder folder;
    DeskUnderTest run(folder);
    const std::string layout = folder.File("anlage.txt");
    WriteBytes(layout, "ITEM=3,4,1,2,3,4\r\nITEM=64,5,1,0,0,0\r\n");

    EXPECT_TRUE(run.desk.OpenDocumentFile(QString::fromStdString(layout)));
    const CMovenaDoc& doc = *run.desk.Doc();
    EXPECT_EQ(doc.Grid[3][4].Kind, 1);
    EXPECT_EQ(doc.Grid[3][4].Param3, 4);
    EXPECT_EQ(doc.Grid[0][5].Kind, 1);  // the column out of range fell to 0
    ASSERT_EQ(run.messages.shown.size(), 1u);
    EXPECT_EQ(run.messages.shown[0].title, "Fehler in Scriptdatei");
    EXPECT_EQ(run.messages.shown[0].text, "Wert außerhalb des gültigen Bereichs");
    EXPECT_EQ(run.desk.Frame()->windowTitle(), "anlage.txt - Kestrom");

    // "New" forgets the file but keeps the grid.
    run.desk.OnFileNew();
    EXPECT_EQ(run.desk.Frame()->windowTitle(), "Kestrom");
    EXPECT_EQ(doc.Grid[3][4].Kind, 1);

    // An empty file reads nothing and says nothing, and still names the document.
    const std::string empty = folder.File("leer");
    WriteBytes(empty, "");
    EXPECT_TRUE(run.desk.OpenDocumentFile(QString::fromStdString(empty)));
    EXPECT_EQ(run.messages.shown.size(), 1u);
    EXPECT_EQ(run.desk.Frame()->windowTitle(), "leer - Kestrom");
    EXPECT_EQ(doc.Grid[3][4].Kind, 1);
}

TEST(DeskTemplate, AFileThatCannotBeOpenedChangesNothing) {
    TempFolder folder;
    DeskUnderTest run(folder);
    const std::string layout = folder.File("anlage.txt");
    WriteBytes(layout, "ITEM=3,4,1,2,3,4\r\n");
    ASSERT_TRUE(run.desk.OpenDocumentFile(QString::fromStdString(layout)));

    for (const std::string& path : {folder.File("missing.txt"), folder.Path()}) {
        SCOPED_TRACE(path);
        run.messages.shown.clear();
        EXPECT_FALSE(run.desk.OpenDocumentFile(QString::fromStdString(path)));
        ASSERT_EQ(run.messages.shown.size(), 1u);
        EXPECT_EQ(run.messages.shown[0].title, "Movena Fehler");
        EXPECT_NE(run.messages.shown[0].text.find(path), std::string::npos);
        EXPECT_EQ(run.desk.Frame()->windowTitle(), "anlage.txt - Kestrom");
        EXPECT_EQ(run.desk.Doc()->Grid[3][4].Kind, 1);
    }
}

// A shutdown signal closes the main window while a box about the file is up: the rest of the
// file is read without boxes, so nothing is left waiting for an answer.
TEST(DeskTemplate, ClosingTheWindowDuringAnOpenEndsTheBoxes) {
    TempFolder folder;
    DeskUnderTest run(folder);
    struct ClosingSink : RecordingMessageSink {
        CMainFrame* frame = nullptr;
        MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                  MessageIcon icon, MessageButtons buttons) override {
            if (frame != nullptr) frame->close();
            return RecordingMessageSink::ShowMessage(text, title, icon, buttons);
        }
    };
    const std::string layout = folder.File("kaputt.txt");
    WriteBytes(layout,
               "ITEM=64,1,1,0,0,0\r\nITEM=65,2,1,0,0,0\r\nITEM=66,3,1,0,0,0\r\nITEM=7,4,1\r\n");
    ClosingSink messages;
    CDeskTemplate desk{run.app, run.clock, messages};
    desk.OnFileNew();
    messages.frame = desk.Frame();

    EXPECT_TRUE(desk.OpenDocumentFile(QString::fromStdString(layout)));
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(desk.Doc()->Grid[7][4].Kind, 1);  // the file was still read to its end
    EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("[LastSelection]"), std::string::npos);
}

// A signal ended the program with the trains still running and nobody at the screen. The running
// locos get their stops, one round, before the roster is saved.
TEST(DeskTemplate, ASignalLeftTheTrainsRunning) {
    PseudoTerminal station;
    ASSERT_TRUE(station.IsOpen());
    TempFolder folder;
    WriteBytes(folder.File("Movena.ini"), "[System]\nCommDevice=" + station.SlavePath() +
                                              "\nDisableWaitForDpAnswer=1\n"
                                              "[LastSelection]\nLoc1=3\nLoc2=5\nLoc3=7\n");
    SteadyTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    app.LocateProfile(folder.File("movena"));
    ASSERT_EQ(app.OpenLink(), 1);
    CDeskTemplate desk{app, clock, messages};
    desk.OnFileNew();
    desk.Doc()->Slots[0].SpeedStep = 4;
    desk.Doc()->Slots[1].SpeedStep = 9;
    desk.Doc()->Slots[1].Direction = 0;

    EXPECT_EQ(desk.SaveForShutdown(), 0);
    EXPECT_EQ(station.DrainMaster(),
              (std::vector<uint8_t>{0xFF, 0xFF, 3, 0, 3, 0x70, 0, 0xFF, 0xFF, 3, 1, 5, 0x50, 0,
                                    0xFF, 0xFF, 3, 2, 7, 0x70, 0}));
    EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("Loc2=5\n"), std::string::npos);
    EXPECT_TRUE(messages.shown.empty());
}
