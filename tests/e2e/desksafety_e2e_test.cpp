// SPDX-License-Identifier: GPL-3.0-or-later
// The real desk against the real simulator: no loco moves that nobody drove. A first start, a
// hand-edited profile, keys in a closed selector, stop all under a card lever and a signal while
// trains run, as the wire shows them.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "deskrun.h"
#include "tempfolder.h"

namespace {

using namespace std::chrono_literals;

// The speed step in a packet's speed byte.
unsigned StepOf(const ReceivedPacket& packet) { return packet.bytes[5] & 0x0F; }

std::string Definitions(std::initializer_list<int> addresses) {
    std::string text;
    for (int address : addresses) {
        char section[24];
        std::snprintf(section, sizeof section, "[LocDef_%02d]\n", address);
        text += section + ("Name=Lok " + std::to_string(address) + "\nBitmap=\n");
    }
    return text;
}

std::vector<ReceivedPacket> PacketsOfSlot(const std::vector<ReceivedPacket>& packets,
                                          unsigned slot) {
    std::vector<ReceivedPacket> found;
    for (const ReceivedPacket& packet : packets) {
        if (packet.bytes.size() == 7 && packet.bytes[3] == slot) found.push_back(packet);
    }
    return found;
}

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (done()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return done();
}

}  // namespace

// A first start took addresses 1 to 8 and sent them stops and light-on packets: on a layout,
// that stops trains that other controllers drive. A profile without a selection now sends
// nothing at all.
TEST(DeskSafety, AFirstStartSendsNoPacket) {
    DeskRun run;
    run.WriteProfile("[System]\nCommDevice=" + run.StartSimulator() + "\n");
    run.StartDesk("3500 close");
    ASSERT_TRUE(run.Desk().Wait(40s));
    EXPECT_TRUE(run.ReceivedPackets().empty()) << run.ReceivedPackets().size() << " packets";
}

// Loc2=999 drove address 231 and Loc8=150 address 150, locos nobody can define; the status bar
// showed "-----". Such panels start empty and send nothing.
TEST(DeskSafety, ASelectionOutsideTheRosterDrivesNoStranger) {
    DeskRun run;
    run.WriteProfile("[System]\nCommDevice=" + run.StartSimulator() +
                     "\nLocAutoRefresh=500\n" + Definitions({3}) +
                     "[LastSelection]\nLoc1=3\nLoc2=999\nLoc3=0\nLoc4=255\nLoc5=-4\nLoc6=abc\n"
                     "Loc7=256\nLoc8=150\n");
    run.StartDesk("3500 close");
    ASSERT_TRUE(run.Desk().Wait(40s));
    const auto packets = run.ReceivedPackets();
    ASSERT_GE(packets.size(), 2u);
    for (const ReceivedPacket& packet : packets) {
        EXPECT_EQ(packet.bytes[3], 0u) << "slot " << packet.bytes[3] << " sent";
        EXPECT_EQ(packet.bytes[4], 3u) << "address " << packet.bytes[4] << " driven";
    }
}

// LocAutoRefresh=-5 refreshed back to back without a pause, flooding the line. It keeps the
// default period of two seconds.
TEST(DeskSafety, ANegativeRefreshIntervalKeepsTheDefaultPeriod) {
    DeskRun run;
    run.WriteProfile("[System]\nCommDevice=" + run.StartSimulator() + "\nLocAutoRefresh=-5\n" +
                     Definitions({3}) + "[LastSelection]\nLoc1=3\n");
    run.StartDesk("6000 close");
    ASSERT_TRUE(run.Desk().Wait(40s));
    const auto packets = run.ReceivedPackets();
    // About a second after start, then about every two seconds: three in six seconds.
    ASSERT_GE(packets.size(), 2u);
    EXPECT_LE(packets.size(), 4u);
    for (std::size_t i = 1; i < packets.size(); ++i) {
        EXPECT_GT(packets[i].ms - packets[i - 1].ms, 1900.0) << "packet " << i;
    }
}

// Up in a closed selector picked the next loco and moved the keys to the slider, so the next Up
// sped that loco up. No key in a closed selector ever raises a step.
TEST(DeskSafety, KeysInAClosedSelectorNeverRaiseAStep) {
    DeskRun run;
    run.WriteProfile("[System]\nCommDevice=" + run.StartSimulator() + "\n" +
                     Definitions({3, 5, 7}) + "[LastSelection]\nLoc1=3\n");
    run.StartDesk(
        "1400 focus selector9001;1500 key Down;1600 key Up;1700 key Up;1800 key Down;"
        "1900 key Home;2000 key Up;2100 key End;2200 key PageUp;2300 key Up;3000 close");
    ASSERT_TRUE(run.Desk().Wait(40s));
    const auto packets = run.ReceivedPackets();
    ASSERT_FALSE(packets.empty());
    for (const ReceivedPacket& packet : packets) {
        EXPECT_EQ(StepOf(packet), 0u) << "address " << packet.bytes[4];
    }
}

// After stop all, a lever still up sent its old step again at the next poll. The panel stays at
// 0 until the lever has been back at 0, and then follows it again.
TEST(DeskSafety, StopAllWithACardLeverHeldUpStaysAtZeroUntilTheLeverWasAtZero) {
    DeskRun run;
    run.WriteProfile("[System]\nCommDevice=" + run.StartSimulator() +
                     "\nLocAutoRefresh=500\nIoCardControlled=1\n[IoCard]\nSimulated=1\n"
                     "SimulationFile=iocard.txt\n" + Definitions({3}) + "[LastSelection]\nLoc1=3\n");
    std::ofstream(run.Folder() / "iocard.txt") << "channel1=80\ndigital=5555\n";
    const std::string stamp = run.StampPath().string();
    // The notice comes with the stops' answers: the pane is looked at a few times after.
    const std::string dump = run.DumpPath().string();
    run.StartDesk("2500 stamp " + stamp + ";2500 key Escape;3000 dump " + dump + ";3500 dump " +
                  dump + ";4000 dump " + dump + ";4500 stamp " + stamp + ";4500 dump " + dump);
    ASSERT_TRUE(WaitFor([&] { return run.StampsInSimulatorTime().size() >= 2; }, 30s));
    const auto stamps = run.StampsInSimulatorTime();
    const auto before = PacketsOfSlot(run.ReceivedPackets(), 0);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(std::any_of(before.begin(), before.end(),
                            [](const ReceivedPacket& p) { return StepOf(p) == 7; }));
    // From the stop on, every packet of the slot is a stop, refreshes included.
    int stops = 0;
    for (const ReceivedPacket& packet : before) {
        if (packet.ms < stamps[0]) continue;
        EXPECT_EQ(StepOf(packet), 0u) << "at " << packet.ms - stamps[0] << " ms after the stop";
        ++stops;
    }
    EXPECT_GE(stops, 3);
    EXPECT_NE(run.DumpText().find("Alle Loks angehalten (1 Lok), 1 Regler erst auf 0 stellen"),
              std::string::npos)
        << run.DumpText();

    // Back to 0, then up again: the panel follows the lever.
    std::ofstream(run.Folder() / "iocard.txt", std::ios::app) << "channel1=00\n";
    std::this_thread::sleep_for(800ms);
    std::ofstream(run.Folder() / "iocard.txt", std::ios::app) << "channel1=80\n";
    EXPECT_TRUE(WaitFor(
        [&] {
            const auto packets = PacketsOfSlot(run.ReceivedPackets(), 0);
            return !packets.empty() && StepOf(packets.back()) == 7;
        },
        10s));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// A signal (nobody may be at the screen) ended the program with the trains still running. The
// running locos get their stops on the wire before the program saves and ends.
TEST(DeskSafety, ASignalWhileTwoLocosRunPutsTheirStopsOnTheWireBeforeTheExit) {
    DeskRun run;
    run.WriteProfile("[System]\nCommDevice=" + run.StartSimulator() + "\nLocAutoRefresh=600000\n" +
                     Definitions({3, 5}) + "[LastSelection]\nLoc1=3\nLoc2=5\n");
    run.StartDesk("1400 key 1;1500 key Up;1600 key Up;1700 key 2;1800 key Up;2400 stamp " +
                  run.StampPath().string());
    ASSERT_TRUE(WaitFor([&] { return run.StampsInSimulatorTime().size() >= 1; }, 30s));
    ASSERT_EQ(StepOf(PacketsOfSlot(run.ReceivedPackets(), 0).back()), 2u);
    ASSERT_EQ(StepOf(PacketsOfSlot(run.ReceivedPackets(), 1).back()), 1u);

    EXPECT_EQ(run.TerminateDesk(20s, SIGTERM), 0);
    const auto packets = run.ReceivedPackets();
    ASSERT_GE(packets.size(), 2u);
    const ReceivedPacket& first = packets[packets.size() - 2];
    const ReceivedPacket& second = packets.back();
    EXPECT_EQ(first.bytes, (std::vector<unsigned>{0xFF, 0xFF, 3, 0, 3, 0x70, 0}));
    EXPECT_EQ(second.bytes, (std::vector<unsigned>{0xFF, 0xFF, 3, 1, 5, 0x70, 0}));
    EXPECT_NE(run.ReadProfile().find("Loc2=5\n"), std::string::npos) << run.ReadProfile();
}
