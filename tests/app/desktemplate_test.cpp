#include "desktemplate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mainframe.h"
#include "manualtickclock.h"
#include "movenaapp.h"
#include "movenadoc.h"
#include "recordingmessagesink.h"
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
    run.desk.Frame()->close();

    const std::string profile = ReadBytes(folder.File("Movena.ini"));
    EXPECT_NE(profile.find("[LastSelection]\nLoc1=1\n"), std::string::npos) << profile;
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
    EXPECT_NE(ReadBytes(folder.File("Movena.ini")).find("Loc1=1\n"), std::string::npos);

    run.desk.Doc()->Slots[0].Address = 7;  // the logout was cancelled; the operator goes on
    run.desk.Frame()->close();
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
    std::filesystem::remove(closedFirst.File("Movena.ini"));
    EXPECT_EQ(closed.desk.SaveForShutdown(), 0);
    EXPECT_FALSE(std::filesystem::exists(closedFirst.File("Movena.ini")));
}
