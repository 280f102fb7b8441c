#include "movenaapp.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "manualtickclock.h"
#include "pseudoterminal.h"
#include "recordingmessagesink.h"
#include "steadytickclock.h"
#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

std::string ProgramIn(const TempFolder& folder) { return folder.File("movena"); }

void WriteProfileIn(const TempFolder& folder, const std::string& text) {
    WriteBytes(folder.File("Movena.ini"), text);
}

}  // namespace

TEST(LocateProfile, EverythingLivesNextToTheProgram) {
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    ASSERT_TRUE(app.LocateProfile("/opt/bahn/movena"));
    EXPECT_EQ(app.ProgramFolder, "/opt/bahn/");
    EXPECT_EQ(app.ImagesFolder, "/opt/bahn/images/");
    EXPECT_EQ(app.ProfilePath(), "/opt/bahn/Movena.ini");
}

TEST(LocateProfile, APathThatDoesNotFitTheBufferIsRefusedNotCut) {
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    // Folder + "Movena.ini" + terminator: 249 + 10 + 1 = 260 fits, one more does not.
    const std::string fits = "/" + std::string(247, 'a') + "/";
    ASSERT_EQ(fits.size(), 249u);
    EXPECT_TRUE(app.LocateProfile(fits + "movena"));
    EXPECT_EQ(app.ProfilePath().size(), 259u);

    const std::string tooLong = "/" + std::string(248, 'a') + "/";
    EXPECT_FALSE(app.LocateProfile(tooLong + "movena"));
    EXPECT_TRUE(app.ProfilePath().empty());
    EXPECT_TRUE(app.ProgramFolder.empty());
    // Without a profile every read gives its default.
    EXPECT_EQ(app.GetProfileInt("System", "CommBaud", 9600), 9600);
}

TEST(OpenLink, AMissingProfileUsesComOneAtNineThousandSixHundredBaud) {
    TempFolder folder;
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ProgramIn(folder));
    app.OpenLink();
    EXPECT_EQ(app.SerialChannel().PortName(), "/dev/ttyS0");
    EXPECT_EQ(app.SerialChannel().Settings().baudRate, 9600);
    EXPECT_EQ(app.SerialChannel().Settings().dataBits, 8);
    EXPECT_EQ(app.SerialChannel().Settings().parity, LineSettings::Parity::None);
    EXPECT_FALSE(fs::exists(folder.File("Movena.ini")));
}

TEST(OpenLink, APortThatCannotBeOpenedIsReportedAndTheProgramGoesOn) {
    if (fs::exists("/dev/ttyS2")) GTEST_SKIP() << "this machine has a COM3";
    TempFolder folder;
    WriteProfileIn(folder, "[System]\r\nCommNr=3\r\n");
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ProgramIn(folder));

    EXPECT_EQ(app.OpenLink(), 0);
    EXPECT_EQ(app.LinkOpen, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Kann Schnittstelle COM3:nicht initialisieren\n");
    EXPECT_EQ(messages.shown[0].title, "Movena Fehler");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Error);
    EXPECT_EQ(messages.shown[0].buttons, MessageButtons::Ok);
}

TEST(OpenLink, ANamedDeviceIsNamedInTheMessage) {
    TempFolder folder;
    const std::string device = folder.File("ttyGone");
    WriteProfileIn(folder, "[System]\nCommDevice=" + device + "\n");
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ProgramIn(folder));

    EXPECT_EQ(app.OpenLink(), 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, "Kann Schnittstelle " + device + ":nicht initialisieren\n");
}

// A profile that could not be written was told only when the roster was lost at the end.
TEST(ReportUnwritableProfile, AProfileThatCannotBeWrittenWasToldOnlyAtTheEnd) {
    TempFolder folder;
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ProgramIn(folder));
    app.ReportUnwritableProfile();  // no file yet: the first write creates it
    WriteProfileIn(folder, "[System]\n");
    app.ReportUnwritableProfile();
    EXPECT_TRUE(messages.shown.empty());

    TempFolder other;
    fs::create_directory(other.File("Movena.ini"));
    app.LocateProfile(ProgramIn(other));
    app.ReportUnwritableProfile();
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].title, "Movena Fehler");
    EXPECT_NE(messages.shown[0].text.find(other.File("Movena.ini")), std::string::npos);
}

TEST(VersionText, HighAndLowNibbles) {
    EXPECT_EQ(FormatVersionText(0x12), " Velmora Version 1.2");
    EXPECT_EQ(FormatVersionText(0xA3), " Velmora Version 10.3");
    EXPECT_EQ(FormatVersionText(0x10), " Velmora Version 1.0");
}

TEST(VersionQuery, WithoutALinkNothingIsSentAndNothingWaitedFor) {
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    const uint32_t before = clock.Ticks();
    EXPECT_EQ(app.QueryVersionText(), " Keine Verbindung zu Velmora...");
    EXPECT_EQ(clock.Ticks(), before);
}

// The whole exchange over a real pseudo-terminal: the test plays the station.
class VersionQueryOverLine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(station.IsOpen());
        WriteProfileIn(folder, "[System]\nCommDevice=" + station.SlavePath() + "\n");
        app.LocateProfile(ProgramIn(folder));
        ASSERT_EQ(app.OpenLink(), 1);
        EXPECT_TRUE(messages.shown.empty());
    }

    PseudoTerminal station;
    TempFolder folder;
    SteadyTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
};

TEST_F(VersionQueryOverLine, AsksOverTheLineAndFormatsTheAnswer) {
    std::thread answer([this] {
        if (station.ReadMaster(5, 2000).size() == 5) station.WriteMaster({0xA3});
    });
    const std::string text = app.QueryVersionText();
    answer.join();
    EXPECT_EQ(text, " Velmora Version 10.3");
}

TEST_F(VersionQueryOverLine, NoAnswerWithinTheTimeKeepsTheNoConnectionText) {
    EXPECT_EQ(app.QueryVersionText(), " Keine Verbindung zu Velmora...");
    EXPECT_EQ(station.DrainMaster(), (std::vector<uint8_t>{0xFF, 0xFF, 0x02, 0x99, 0x99}));
}
