// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktemplate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QTimer>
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
    EXPECT_EQ(run.messages.shown[0].text,
              "Wert außerhalb des gültigen Bereichs\n\nanlage.txt, Zeile 2");
    EXPECT_EQ(run.desk.Frame()->windowTitle(), "anlage.txt - Kestrom");

    // "New" forgets the file but keeps the grid.
    run.desk.OnFileNew();
    EXPECT_EQ(run.desk.Frame()->windowTitle(), "Kestrom");
    EXPECT_EQ(doc.Grid[3][4].Kind, 1);
}

// A file with no layout line (a picture picked by mistake, an empty file) is refused in one
// box: the title, the grid and the list of recent files stay as they were.
// The open dialog's title and filter were the framework's English ones beside a German desk.
TEST(DeskTemplate, TheOpenDialogSpokeEnglish) {
    TempFolder folder;
    DeskUnderTest run(folder);
    QString title;
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        dialog->reject();
    });
    run.desk.OnFileOpen();
    EXPECT_EQ(title, QString::fromUtf8("Öffnen"));
    EXPECT_EQ(filters, QStringList{"Alle Dateien (*)"});
    EXPECT_TRUE(run.messages.shown.empty());
}

TEST(DeskTemplate, AFileWithoutALayoutLeavesDeskAndTitleAsTheyWere) {
    TempFolder folder;
    DeskUnderTest run(folder);
    const std::string layout = folder.File("anlage.txt");
    WriteBytes(layout, "ITEM=3,4,1,2,3,4\n");
    ASSERT_TRUE(run.desk.OpenDocumentFile(QString::fromStdString(layout)));
    ASSERT_TRUE(run.messages.shown.empty());

    std::string picture = "BM";
    for (int i = 0; i < 3000; ++i) picture += static_cast<char>(i * 7 % 256);
    using Case = std::pair<const char*, std::string>;
    for (const auto& [name, bytes] : {Case{"lok.bmp", picture}, Case{"leer", ""}}) {
        SCOPED_TRACE(name);
        run.messages.shown.clear();
        const std::string path = folder.File(name);
        WriteBytes(path, bytes);
        EXPECT_FALSE(run.desk.OpenDocumentFile(QString::fromStdString(path)));
        ASSERT_EQ(run.messages.shown.size(), 1u);
        EXPECT_NE(run.messages.shown[0].text.find(name), std::string::npos);
        EXPECT_EQ(run.desk.Frame()->windowTitle(), "anlage.txt - Kestrom");
        EXPECT_EQ(run.desk.Doc()->Grid[3][4].Kind, 1);
        EXPECT_EQ(run.desk.RecentFiles().Files()[0], layout);
    }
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
        // Told in the desk's words, not the toolkit's.
        EXPECT_NE(run.messages.shown[0].text.find(path == folder.Path() ? "Ordner" : "gibt es nicht"),
                  std::string::npos);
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

// The profile's recent files are offered in "Datei"; a picked file that has gone is taken off
// the list with a message, and one that is there opens and moves to the top.
TEST(DeskTemplate, TheRecentFilesAreOfferedAndAVanishedOneLeavesTheList) {
    TempFolder folder;
    const std::string first = folder.File("erste.txt");
    const std::string gone = folder.File("weg.txt");
    const std::string third = folder.File("dritte.txt");
    WriteBytes(first, "ITEM=1,1,1,0,0,0\n");
    WriteBytes(third, "ITEM=2,2,2,0,0,0\n");
    WriteBytes(folder.File("Movena.ini"), "[Recent File List]\nFile1=" + first + "\nFile2=" +
                                              gone + "\nFile3=" + third + "\n");
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    app.LocateProfile(folder.File("movena"));
    CDeskTemplate desk{app, clock, messages};
    desk.RecentFiles().Load(app.AppProfile());
    desk.OnFileNew();

    const auto labels = [&desk] {
        QStringList texts;
        for (const QAction* action : desk.Frame()->RecentFileActions())
            if (!action->isSeparator()) texts << action->text();
        return texts;
    };
    ASSERT_EQ(labels(), (QStringList{"&1 " + QString::fromStdString(first),
                                     "&2 " + QString::fromStdString(gone),
                                     "&3 " + QString::fromStdString(third)}));

    desk.Frame()->RecentFileActions()[1]->trigger();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, CDeskTemplate::VanishedFileText(gone));
    EXPECT_EQ(desk.Frame()->windowTitle(), "Kestrom");
    EXPECT_EQ(labels(), (QStringList{"&1 " + QString::fromStdString(first),
                                     "&2 " + QString::fromStdString(third)}));

    desk.Frame()->RecentFileActions()[1]->trigger();
    EXPECT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(desk.Frame()->windowTitle(), "dritte.txt - Kestrom");
    EXPECT_EQ(desk.Doc()->Grid[2][2].Kind, 2);
    EXPECT_EQ(labels(), (QStringList{"&1 " + QString::fromStdString(third),
                                     "&2 " + QString::fromStdString(first)}));

    // The list goes back to the profile as the menu shows it.
    desk.Frame()->close();
    const std::string profile = ReadBytes(folder.File("Movena.ini"));
    EXPECT_NE(profile.find("File1=" + third + "\nFile2=" + first + "\n"), std::string::npos)
        << profile;
    EXPECT_EQ(profile.find("weg.txt"), std::string::npos);
}

// The window comes back at the size it was left, within the screen; a default-sized window
// writes nothing.
TEST(DeskTemplate, TheWindowsSizeIsKeptInTheProfile) {
    TempFolder folder;
    {
        DeskUnderTest run(folder);
        EXPECT_EQ(run.desk.Frame()->size(), QSize(640, 480));
        run.desk.Frame()->close();
        EXPECT_EQ(ReadBytes(folder.File("Movena.ini")).find("[Window]"), std::string::npos);
    }
    {
        DeskUnderTest run(folder);
        run.desk.Frame()->resize(700, 520);
        run.desk.Frame()->close();
        EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("[Window]\nWidth=700\nHeight=520\n"),
                  std::string::npos);
    }
    DeskUnderTest again(folder);
    EXPECT_EQ(again.desk.Frame()->size(), QSize(700, 520));
}
// A desk on a pseudo-terminal, its link open, its panels as the selection names them.
struct LinkedDesk {
    explicit LinkedDesk(const std::string& selection) {
        WriteBytes(folder.File("Movena.ini"), "[System]\nCommDevice=" + station.SlavePath() +
                                                  "\nDisableWaitForDpAnswer=1\n"
                                                  "[LastSelection]\n" +
                                                  selection);
        app.LocateProfile(folder.File("movena"));
        linkOpen = app.OpenLink() == 1;
        desk.OnFileNew();
    }
    ~LinkedDesk() {
        // The line's owner reports back through the event loop: taken while it lives.
        for (int n = 0; n < 5; ++n) QCoreApplication::processEvents();
    }

    PseudoTerminal station;
    TempFolder folder;
    SteadyTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    bool linkOpen = false;
    CDeskTemplate desk{app, clock, messages};
};

// "Beenden" and the close box closed at once while locos ran. The desk asks first: Yes stops them
// all and quits, No quits and leaves them running, Cancel stays, and a later close asks again.
TEST(DeskTemplate, QuittingWhileLocosRanClosedWithoutAsking) {
    struct Case {
        MessageAnswer answer;
        int stepAfter;
    };
    for (const Case c : {Case{MessageAnswer::No, 5}, Case{MessageAnswer::Yes, 0}}) {
        LinkedDesk run("Loc3=9\n");
        ASSERT_TRUE(run.linkOpen);
        run.desk.Frame()->show();
        run.desk.Doc()->Slots[2].SpeedStep = 5;
        run.station.DrainMaster();

        run.messages.answers = {MessageAnswer::Cancel};
        EXPECT_FALSE(run.desk.Frame()->close());
        EXPECT_TRUE(run.desk.Frame()->isVisible());
        ASSERT_EQ(run.messages.shown.size(), 1u);
        EXPECT_EQ(run.messages.shown[0].buttons, MessageButtons::YesNoCancel);
        EXPECT_NE(run.messages.shown[0].text.find("Es fahren noch Loks"), std::string::npos);

        run.messages.answers = {c.answer};
        EXPECT_TRUE(run.desk.Frame()->close());
        EXPECT_EQ(run.messages.shown.size(), 2u);
        EXPECT_FALSE(run.desk.Frame()->isVisible());
        EXPECT_EQ(run.desk.Doc()->Slots[2].SpeedStep, c.stepAfter);
        const std::vector<uint8_t> stop{0xFF, 0xFF, 3, 2, 9, 0x70, 0};
        EXPECT_EQ(run.station.DrainMaster() == stop, c.answer == MessageAnswer::Yes);
        EXPECT_NE(ReadBytes(run.folder.File("Movena.ini")).find("Loc3=9\n"), std::string::npos);
    }
}

// A signal ended the program with the trains still running and nobody at the screen. The running
// locos get their stops, one round, before the roster is saved.
TEST(DeskTemplate, ASignalLeftTheTrainsRunning) {
    LinkedDesk run("Loc1=3\nLoc2=5\nLoc3=7\n");
    ASSERT_TRUE(run.linkOpen);
    CDeskTemplate& desk = run.desk;
    desk.Doc()->Slots[0].SpeedStep = 4;
    desk.Doc()->Slots[1].SpeedStep = 9;
    desk.Doc()->Slots[1].Direction = 0;

    EXPECT_EQ(desk.SaveForShutdown(), 0);
    EXPECT_EQ(run.station.DrainMaster(),
              (std::vector<uint8_t>{0xFF, 0xFF, 3, 0, 3, 0x70, 0, 0xFF, 0xFF, 3, 1, 5, 0x50, 0,
                                    0xFF, 0xFF, 3, 2, 7, 0x70, 0}));
    EXPECT_NE(ReadBytes(run.folder.File("Movena.ini")).find("Loc2=5\n"), std::string::npos);
    EXPECT_TRUE(run.messages.shown.empty());
}
