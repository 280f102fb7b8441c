// SPDX-License-Identifier: GPL-3.0-or-later
// The real desk against the real simulator: picks that leave running trains alone, signals that
// end the program at any moment, refreshes that reach every slot, sliders that keep their step.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <map>
#include <thread>

#include "deskrun.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;

bool WaitForText(const std::filesystem::path& path, const std::string& text,
                 std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path) &&
            ReadBytes(path.string()).find(text) != std::string::npos) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

// Locos 3 and 5 defined; panel 1 drives 3, panel 2 drives 5, the others are empty.
std::string TwoLocos(const std::string& device, const std::string& system = "") {
    std::string text = "[System]\nCommDevice=" + device + "\n" + system + "\n";
    for (int address : {3, 5}) {
        text += "[LocDef_0" + std::to_string(address) + "]\nName=Lok " + std::to_string(address) +
                "\nBitmap=\n\n";
    }
    text +=
        "[LastSelection]\nLoc1=3\nLoc2=5\nLoc3=255\nLoc4=255\nLoc5=255\nLoc6=255\nLoc7=255\n"
        "Loc8=255\n";
    return text;
}

// The speed bytes the desk sent for one slot, in order.
std::vector<unsigned> SpeedBytesOf(const std::vector<ReceivedPacket>& packets, unsigned slot,
                                   unsigned address) {
    std::vector<unsigned> bytes;
    for (const ReceivedPacket& packet : packets) {
        if (packet.bytes.size() == 7 && packet.bytes[3] == slot && packet.bytes[4] == address) {
            bytes.push_back(packet.bytes[5]);
        }
    }
    return bytes;
}

// The speed bytes with repeats of the same state taken as one: a key's state goes out once,
// and once more only when it was already on the wire when the key came again.
std::vector<unsigned> StatesOf(const std::vector<unsigned>& bytes) {
    std::vector<unsigned> states;
    for (unsigned byte : bytes) {
        if (states.empty() || states.back() != byte) states.push_back(byte);
    }
    return states;
}

std::string Path(const DeskRun& run, const char* name) { return (run.Folder() / name).string(); }

}  // namespace

// Choosing the shown loco again in the open list stopped it and sent two packets; now nothing
// goes out, and the next key moves the panel's slider again.
TEST(DeskMends, RePickingTheShownLocoSendsNothing) {
    DeskRun run;
    run.WriteProfile(TwoLocos(run.StartSimulator()));
    const std::string dump = run.DumpPath().string();
    // The list gets time to open on a busy machine before the Return.
    run.StartDesk(
        "1400 key 1;1500 key Up;1600 key Up;1700 focus selector9001;1800 key Space;"
        "2200 dump " +
        dump + ";2300 key Return;2400 dump " + dump + ";2600 key Up;3100 close;3400 click 7");
    // (click 7: "Nein" to the question before quitting, so the loco runs on as it did.)
    ASSERT_TRUE(run.Desk().Wait(40s));
    // The list was open before the Return, and closed after it.
    const std::string windows = run.DumpText();
    const auto closedAt = windows.find("window CMainFrame", windows.find("window CMainFrame") + 1);
    ASSERT_NE(closedAt, std::string::npos) << windows;
    EXPECT_NE(windows.substr(0, closedAt).find("ComboBox"), std::string::npos) << windows;
    EXPECT_EQ(windows.find("ComboBox", closedAt), std::string::npos) << windows;
    // Start-up round, two steps up, the pick: nothing, one more step up.
    EXPECT_EQ(StatesOf(SpeedBytesOf(run.ReceivedPackets(), 0, 3)),
              (std::vector<unsigned>{0x70, 0x71, 0x72, 0x73}));
}

// Picking the loco that panel 1 runs in panel 2 sent it a stop from panel 2. Now panel 2 sends
// only its old loco's stop and its emptied slot, and panel 1 refreshes the loco as before.
TEST(DeskMends, PickingAnotherPanelsRunningLocoLeavesItRunning) {
    DeskRun run;
    run.WriteProfile(TwoLocos(run.StartSimulator(), "LocAutoRefresh=400\n"));
    run.StartDesk(
        "1400 key 1;1500 key Up;1600 key Up;1700 key Up;2000 focus selector9002;"
        "2100 key Up;4500 close;4800 click 7");
    ASSERT_TRUE(run.Desk().Wait(40s));
    const auto packets = run.ReceivedPackets();
    for (const ReceivedPacket& packet : packets) {
        if (packet.bytes[3] == 1) {
            EXPECT_NE(packet.bytes[4], 3u) << "panel 2 sent to loco 3";
        }
    }
    std::vector<std::vector<unsigned>> panelTwo;
    for (const ReceivedPacket& packet : packets) {
        if (packet.bytes[3] == 1) panelTwo.push_back(packet.bytes);
    }
    ASSERT_GE(panelTwo.size(), 3u);
    EXPECT_EQ(panelTwo[panelTwo.size() - 2], (std::vector<unsigned>{0xFF, 0xFF, 3, 1, 5, 0x70, 0}));
    EXPECT_EQ(panelTwo.back(), (std::vector<unsigned>{0xFF, 0xFF, 3, 1, 255, 0x70, 0}));
    // Panel 1's loco runs on at step 3: every packet after the key presses says so.
    const auto loco3 = SpeedBytesOf(packets, 0, 3);
    ASSERT_GE(loco3.size(), 8u);
    EXPECT_EQ(loco3.back(), 0x73u);
    EXPECT_EQ(std::count(loco3.end() - 5, loco3.end(), 0x73u), 5);
}

// With LocAutoRefresh=300 six slots are always due; "lowest due first" never reached 5 and 6.
TEST(DeskMends, AShortRefreshIntervalReachesEverySlotWithinTwoRounds) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    run.WriteProfile("[System]\nCommDevice=" + device +
                     "\nLocAutoRefresh=300\n[LastSelection]\nLoc1=1\nLoc2=2\nLoc3=3\nLoc4=4\n"
                     "Loc5=5\nLoc6=6\nLoc7=255\nLoc8=255\n");
    run.StartDesk("6000 close");
    ASSERT_TRUE(run.Desk().Wait(40s));
    const auto packets = run.ReceivedPackets();
    ASSERT_GE(packets.size(), 24u);
    // A round is six packets as they come one after the other.
    const double round = 6 * (packets.back().ms - packets.front().ms) / (packets.size() - 1);
    std::map<unsigned, std::vector<double>> sentAt;
    for (const ReceivedPacket& packet : packets) sentAt[packet.bytes[3]].push_back(packet.ms);
    ASSERT_EQ(sentAt.size(), 6u);
    for (const auto& [slot, times] : sentAt) {
        EXPECT_GE(times.size(), 4u) << "slot " << slot;
        for (std::size_t i = 1; i < times.size(); ++i) {
            EXPECT_LE(times[i] - times[i - 1], 2 * round) << "slot " << slot;
        }
        EXPECT_LE(packets.back().ms - times.back(), 2 * round) << "slot " << slot;
    }
}

// After Ctrl+N every slider stood at the bottom, so the next Up jumped a loco at step 5 to 1.
TEST(DeskMends, AfterNewASliderKeyMovesARunningLocoByOneStep) {
    DeskRun run;
    run.WriteProfile(TwoLocos(run.StartSimulator()));
    std::string script = "1400 key 1";
    for (int n = 0; n < 5; ++n) script += ";" + std::to_string(1500 + 100 * n) + " key Up";
    script += ";2200 command 57600;2500 key Up;2800 close;3100 click 7";
    run.StartDesk(script);
    ASSERT_TRUE(run.Desk().Wait(40s));
    const auto bytes = SpeedBytesOf(run.ReceivedPackets(), 0, 3);
    const auto states = StatesOf(bytes);
    ASSERT_GE(states.size(), 2u);
    EXPECT_EQ(states[states.size() - 2], 0x75u);
    EXPECT_EQ(states.back(), 0x76u);
    EXPECT_EQ(std::count(states.begin(), states.end(), 0x71u), 1) << "only on the way up";
}

// SIGTERM during the splash screen was lost: the desk came up and ran on.
TEST(DeskMends, SigtermDuringTheSplashEndsTheProgramAtOnce) {
    DeskRun run;
    const std::string profile = TwoLocos(run.StartSimulator());
    run.WriteProfile(profile);
    run.StartDesk("start+300 stamp " + run.StampPath().string());
    ASSERT_TRUE(WaitForText(run.StampPath(), "\n", 30s));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(run.TerminateDesk(2s, SIGTERM), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
    // Nothing was loaded yet, so nothing changed: the roster is as it was.
    EXPECT_EQ(run.ReadProfile(), profile);
}

// With the port error box open the desk survived SIGTERM, SIGHUP and SIGINT for minutes.
class SignalWhileABoxIsOpen : public testing::TestWithParam<int> {};

TEST_P(SignalWhileABoxIsOpen, EndsTheProgramWithTheRosterSaved) {
    DeskRun run;
    run.WriteProfile(TwoLocos(Path(run, "no-such-port")));
    run.StartDesk("300 dump " + run.DumpPath().string());
    ASSERT_TRUE(WaitForText(run.DumpPath(), "window QMessageBox", 30s));
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(run.TerminateDesk(2s, GetParam()), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
    const std::string saved = run.ReadProfile();
    EXPECT_NE(saved.find("[LastSelection]\nLoc1=3\nLoc2=5\nLoc3=255\n"), std::string::npos)
        << saved;
    EXPECT_NE(saved.find("[LocDef_05]\nName=Lok 5\n"), std::string::npos) << saved;
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalWhileABoxIsOpen, testing::Values(SIGTERM, SIGHUP, SIGINT));

// A profile that cannot be written: the desk said so at start, and then ignored SIGTERM while a
// box about the failed save waited for a click nobody would give.
TEST(DeskMends, AFailedSaveOnSignalIsToldOnStandardErrorAndEndsTheProgram) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    std::filesystem::create_directory(run.ProfilePath());
    const std::string errors = Path(run, "stderr.txt");
    run.Desk().stderrFile = errors;
    run.StartDesk("300 dump " + run.DumpPath().string());
    // The start-up tells that the profile cannot be written.
    ASSERT_TRUE(WaitForText(run.DumpPath(), "kann nicht geschrieben werden", 30s))
        << run.DumpText();
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_EQ(run.TerminateDesk(2s, SIGTERM), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 2s);
    EXPECT_NE(ReadBytes(errors).find(run.ProfilePath().string()), std::string::npos)
        << ReadBytes(errors);
}

// A second signal ends the program at once, before the first one could be dealt with.
TEST(DeskMends, ASecondSignalEndsTheProgramAtOnce) {
    DeskRun run;
    const std::string profile = TwoLocos(run.StartSimulator());
    run.WriteProfile(profile);
    run.StartDesk("0 stamp " + run.StampPath().string());
    ASSERT_TRUE(WaitForText(run.StampPath(), "\n", 30s));
    // Held still, both signals wait and arrive together when it goes on.
    run.Desk().Signal(SIGSTOP);
    run.Desk().Signal(SIGTERM);
    run.Desk().Signal(SIGINT);
    run.Desk().Signal(SIGCONT);
    const auto status = run.Desk().Wait(2s);
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(WIFEXITED(*status));
    EXPECT_TRUE(WEXITSTATUS(*status) == 128 + SIGTERM || WEXITSTATUS(*status) == 128 + SIGINT)
        << WEXITSTATUS(*status);
    EXPECT_EQ(run.ReadProfile(), profile);
}
