// SPDX-License-Identifier: GPL-3.0-or-later
// The real program with the simulated card, whose inputs this test sets from outside.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "deskrun.h"

namespace {

using namespace std::chrono_literals;

std::string CardProfile(const std::string& device, const std::string& extra = {}) {
    return "[System]\nCommDevice=" + device + "\nIoCardControlled=1\n" + extra +
           "\n[IoCard]\nSimulated=1\nSimulationFile=iocard.txt\n" + EightPanels();
}

void AppendCardInput(const DeskRun& run, const std::string& lines) {
    std::ofstream(run.Folder() / "iocard.txt", std::ios::app) << lines;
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

TEST(SimulatedCard, AThrottleMovedFromOutsideSendsItsSlot) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(CardProfile(device, "LocAutoRefresh=600000"));
    AppendCardInput(run, "# all throttles at stop, forward, lights on\ndigital=5555\n");
    run.StartDesk();
    ASSERT_TRUE(WaitFor([&] { return run.ReceivedPackets().size() >= 8; }, 30s));

    // Channel 4 (panel 4, slot 3) to half travel, its direction input to reverse and its light
    // input to off: bits 6 and 7 of the digital word.
    AppendCardInput(run, "channel4=80\ndigital=5595\n");
    const std::vector<unsigned> expected = {0xFF, 0xFF, 0x03, 3, 4, 0x40 | 7, 0x00};
    EXPECT_TRUE(WaitFor(
        [&] {
            for (const auto& packet : run.ReceivedPackets())
                if (packet.bytes == expected) return true;
            return false;
        },
        10s));
    EXPECT_EQ(run.TerminateDesk(), 0);
    // Only the start's eight packets, the moved throttle's, and the round of stops that the
    // signal sends before the end, because a loco was running.
    const auto packets = run.ReceivedPackets();
    ASSERT_EQ(packets.size(), 17u);
    EXPECT_EQ(packets[9 + 3].bytes, (std::vector<unsigned>{0xFF, 0xFF, 0x03, 3, 4, 0x40, 0x00}));
}

// A card whose conversions never end: the monitor shows "Fehler !" in every channel, nothing of
// the card reaches the station, and nothing at all goes out while the monitor is open.
TEST(SimulatedCard, ABusyCardFailsInTheMonitorAndSendsNothing) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(CardProfile(device));
    AppendCardInput(run, "channel1=C0\ndigital=0000\nstuck=all\n");
    const std::string stamp = run.StampPath().string();
    const std::string dump = run.DumpPath().string();
    run.StartDesk("1200 command 32778; 1300 stamp " + stamp + "; 2500 dump " + dump +
                  "; 3300 stamp " + stamp + "; 3400 accept; 6500 close");
    ASSERT_TRUE(run.Desk().Wait(60s));

    const std::string shown = run.DumpText();
    EXPECT_NE(shown.find("window CAnalogInputsDlg"), std::string::npos) << shown;
    for (int id = 1028; id <= 1035; ++id) {
        EXPECT_NE(shown.find("field control" + std::to_string(id) + " \"Fehler !\""),
                  std::string::npos)
            << id << "\n"
            << shown;
    }
    EXPECT_NE(shown.find("field control1040 \"  0000  0000000000000000\""), std::string::npos)
        << shown;

    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 2u);
    const auto packets = run.ReceivedPackets();
    int afterClose = 0;
    for (const auto& packet : packets) {
        // Every packet is a plain refresh: step 0, forward, light on.
        EXPECT_EQ(packet.bytes[5], 0x70u) << "slot " << packet.bytes[3];
        EXPECT_FALSE(packet.ms > stamps[0] && packet.ms < stamps[1])
            << "packet while the monitor was open, slot " << packet.bytes[3];
        if (packet.ms > stamps[1]) ++afterClose;
    }
    EXPECT_GE(afterClose, 8);
}
