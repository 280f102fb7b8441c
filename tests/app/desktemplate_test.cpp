#include "desktemplate.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "mainframe.h"
#include "manualtickclock.h"
#include "movenaapp.h"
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
