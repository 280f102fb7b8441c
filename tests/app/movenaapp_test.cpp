// SPDX-License-Identifier: GPL-3.0-or-later
#include "movenaapp.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <filesystem>
#include <thread>

#include "commandids.h"
#include "firststarthint.h"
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

// A program folder the user may write to, wherever it lies.
ProfileSurroundings WritableProgramFolder() {
    ProfileSurroundings surroundings = ProfileSurroundings::OfThisProcess();
    surroundings.folderWritable = [](const std::string&) { return true; };
    return surroundings;
}

// An installed program: its folder may not be written and holds no profile.
ProfileSurroundings InstalledWithConfigIn(const std::string& xdgConfigHome) {
    ProfileSurroundings surroundings = ProfileSurroundings::OfThisProcess();
    surroundings.folderWritable = [](const std::string&) { return false; };
    surroundings.xdgConfigHome = xdgConfigHome;
    return surroundings;
}

}  // namespace

TEST(LocateProfile, EverythingLivesNextToTheProgram) {
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    ASSERT_TRUE(app.LocateProfile("/opt/bahn/movena", WritableProgramFolder()));
    EXPECT_EQ(app.ProgramFolder, "/opt/bahn/");
    EXPECT_EQ(app.ImagesFolder, "/opt/bahn/images/");
    EXPECT_EQ(app.ProfilePath(), "/opt/bahn/Movena.ini");
}

TEST(LocateProfile, AnInstalledProgramKeepsProfileAndPicturesInTheConfigFolder) {
    TempFolder config;
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    ASSERT_TRUE(app.LocateProfile("/usr/bin/movena", InstalledWithConfigIn(config.Path())));
    EXPECT_EQ(app.ProgramFolder, "/usr/bin/");
    EXPECT_EQ(app.ProfilePath(), config.Path() + "/movena/Movena.ini");
    EXPECT_EQ(app.ImagesFolder, config.Path() + "/movena/images/");
    EXPECT_TRUE(app.ProfileWasMissing());
    // The folder is there for the first write; the profile itself is not written at start.
    EXPECT_TRUE(fs::is_directory(config.Path() + "/movena"));
    EXPECT_FALSE(fs::exists(app.ProfilePath()));
    EXPECT_TRUE(app.AppProfile().WriteProfileInt("System", "CommBaud", 9600));
}

TEST(LocateProfile, AnExistingProfileIsNoFirstStartAndMayNameThePicturesFolder) {
    TempFolder folder;
    WriteProfileIn(folder, "[System]\nImagesFolder=/srv/loks\n");
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    ASSERT_TRUE(app.LocateProfile(ProgramIn(folder)));
    EXPECT_FALSE(app.ProfileWasMissing());
    EXPECT_EQ(app.ProfilePath(), folder.File("Movena.ini"));
    EXPECT_EQ(app.ImagesFolder, "/srv/loks/");
}

TEST(LocateProfile, APathThatDoesNotFitTheBufferIsRefusedNotCut) {
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    // Folder + "Movena.ini" + terminator: 249 + 10 + 1 = 260 fits, one more does not.
    const std::string fits = "/" + std::string(247, 'a') + "/";
    ASSERT_EQ(fits.size(), 249u);
    EXPECT_TRUE(app.LocateProfile(fits + "movena", WritableProgramFolder()));
    EXPECT_EQ(app.ProfilePath().size(), 259u);

    const std::string tooLong = "/" + std::string(248, 'a') + "/";
    EXPECT_FALSE(app.LocateProfile(tooLong + "movena", WritableProgramFolder()));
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
    EXPECT_EQ(messages.shown[0].text,
              "Kann Schnittstelle COM3:nicht initialisieren\nDas Gerät /dev/ttyS2 gibt es nicht. "
              "Ist der Adapter eingesteckt und der Name richtig?");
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
    EXPECT_EQ(messages.shown[0].text, "Kann Schnittstelle " + device +
                                          ":nicht initialisieren\nDas Gerät " + device +
                                          " gibt es nicht. Ist der Adapter eingesteckt und der "
                                          "Name richtig?");
}

TEST(OpenLink, APortHeldByAnotherDeskNamesItsProcess) {
    PseudoTerminal station;
    ASSERT_TRUE(station.IsOpen());
    CRs232Doc holder;
    holder.SetDevice(station.SlavePath());
    holder.Configure(1, 9600, 8, 'N', 1, 0);
    ASSERT_EQ(holder.Open(), 1);

    TempFolder folder;
    WriteProfileIn(folder, "[System]\nCommDevice=" + station.SlavePath() + "\n");
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ProgramIn(folder));
    EXPECT_EQ(app.OpenLink(), 0);
    EXPECT_EQ(app.LinkOpen, 0);
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text,
              "Kann Schnittstelle " + station.SlavePath() + ":nicht initialisieren\n" +
                  station.SlavePath() + " wird schon von einem anderen Programm benutzt (Prozess " +
                  std::to_string(::getpid()) + ").");
}

TEST(FirstStartHint, NamesTheProfileTheDeviceAndHowToNameAnother) {
    const std::string hint = FirstStartHint("/home/x/.config/movena/Movena.ini", "/dev/ttyS0");
    for (const char* part :
         {"/home/x/.config/movena/Movena.ini", "/dev/ttyS0", "CommDevice", "[System]"}) {
        EXPECT_NE(hint.find(part), std::string::npos) << part << " missing in\n" << hint;
    }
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

// The first family's version query means nothing on a DCC-EX line: nothing goes out, and a
// station that has not said who it is shows as not answering.
TEST(VersionQuery, ADccExStationIsNotSentTheFirstFamilysQuery) {
    PseudoTerminal station;
    ASSERT_TRUE(station.IsOpen());
    TempFolder folder;
    WriteProfileIn(folder, "[System]\nStation=DCC-EX\nCommDevice=" + station.SlavePath() + "\n");
    SteadyTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.LocateProfile(ProgramIn(folder));
    ASSERT_EQ(app.OpenLink(), 1);
    EXPECT_EQ(app.QueryVersionText(), "DCC-EX-Zentrale: keine Antwort");
    EXPECT_TRUE(station.DrainMaster().empty());
}

TEST(LocoProgramming, TheDeskIsHeldBackWhileTheDialogRunsAndSendsAgainAfterwards) {
    ManualTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app(clock, messages);
    app.SendEnabled = 7;
    int whileOpen = -1;
    QString caption;
    QTimer::singleShot(0, [&] {
        whileOpen = app.SendEnabled;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            caption = dialog->windowTitle();
            dialog->reject();
        }
    });
    app.OnCommand(CommandId::LocoProgramming);
    EXPECT_EQ(caption, "LOK Programmierung");
    EXPECT_EQ(whileOpen, 0);
    EXPECT_EQ(app.SendEnabled, 1);
}

// The start-up boxes (the first-start hint, the unwritable profile, the unreachable card) waited
// for the operator while the refresh cycle already sent on a link that was not open: eight
// "Fehler" beeps on every first start. The desk sends nothing until the link has been opened.
TEST(StartUp, TheDeskSendsNothingWhileTheStartUpBoxesWaitBeforeTheLinkIsOpen) {
    // Notes whether the desk may send while each box is up.
    struct SendingDuringBoxes : RecordingMessageSink {
        MessageAnswer ShowMessage(const std::string& text, const std::string& title,
                                  MessageIcon icon, MessageButtons buttons) override {
            if (sendEnabled != nullptr) sendingDuringBox.push_back(*sendEnabled);
            return RecordingMessageSink::ShowMessage(text, title, icon, buttons);
        }
        const int* sendEnabled = nullptr;
        std::vector<int> sendingDuringBox;
    };
    TempFolder folder;
    SteadyTickClock clock;
    SendingDuringBoxes messages;
    CMovenaApp app(clock, messages);
    messages.sendEnabled = &app.SendEnabled;
    // The splash screen is modal; it goes as soon as it is up.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            dialog->reject();
        }
    });
    closer.start(10);
    EXPECT_EQ(app.InitInstance(ProgramIn(folder), {}), 1);
    closer.stop();
    // The first-start hint, and the port that cannot be opened (unless this machine has one).
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown[0].title, FirstStartHintTitle);
    EXPECT_EQ(messages.sendingDuringBox, std::vector<int>(messages.shown.size(), 0));
    EXPECT_EQ(app.SendEnabled, 1);
}
