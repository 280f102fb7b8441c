// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "deskrun.h"

namespace {

std::string ProfileFor(const std::string& device) {
    return "[System]\r\nCommDevice=" + device + "\r\n";
}

// Opens the About box once the desk is up, writes what the windows show, and ends the program.
std::string AboutScript(const DeskRun& run) {
    const std::string dump = run.DumpPath().string();
    return "500 command 57664;1000 dump " + dump + ";1100 accept;1500 close";
}

}  // namespace

struct VersionCase {
    const char* versionByte;
    const char* shown;
};

class AboutBoxVersion : public testing::TestWithParam<VersionCase> {};

TEST_P(AboutBoxVersion, ShowsTheVersionTheStationAnswers) {
    DeskRun run;
    const std::string device = run.StartSimulator({"--version-byte", GetParam().versionByte});
    ASSERT_FALSE(device.empty());
    run.WriteProfile(ProfileFor(device));
    run.StartDesk(AboutScript(run));
    ASSERT_TRUE(run.Desk().Wait(std::chrono::seconds(40)));

    EXPECT_NE(run.DumpText().find(std::string("label \"") + GetParam().shown + "\""),
              std::string::npos)
        << run.DumpText();
    // The version query went out as the only packet besides loco commands.
    bool sawQuery = false;
    for (const auto& packet : run.ReceivedPackets()) {
        if (packet.bytes == std::vector<unsigned>{0xFF, 0xFF, 0x02, 0x99, 0x99}) sawQuery = true;
    }
    EXPECT_TRUE(sawQuery);
}

INSTANTIATE_TEST_SUITE_P(Answers, AboutBoxVersion,
                         testing::Values(VersionCase{"0x12", " Velmora Version 1.2"},
                                         VersionCase{"0xA3", " Velmora Version 10.3"}));

TEST(AboutBoxWithoutLink, SendsNothingAndShowsNoConnection) {
    DeskRun run;
    run.StartSimulator();
    run.WriteProfile(ProfileFor((run.Folder() / "no-such-device").string()));
    const std::string dump = run.DumpPath().string();
    // First the link error box, then the About box.
    run.StartDesk("500 dump " + dump + ";600 accept;1000 command 57664;1500 dump " + dump +
                  ";1600 accept;2000 close");
    ASSERT_TRUE(run.Desk().Wait(std::chrono::seconds(40)));

    const std::string shown = run.DumpText();
    EXPECT_NE(shown.find("nicht initialisieren"), std::string::npos) << shown;
    EXPECT_NE(shown.find("label \" Keine Verbindung zu Velmora...\""), std::string::npos) << shown;
    EXPECT_TRUE(run.ReceivedPackets().empty());
}
