// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "deskrun.h"

namespace {

using namespace std::chrono_literals;

// Panel 1 drives loco 3, a freight train with 2.8 s acceleration and 1.4 s braking; panel 2
// drives loco 4, which has no momentum keys. The refresh is long, so after the start round
// every packet on the line is a change.
std::string Profile(const std::string& device) {
    return "[System]\nCommDevice=" + device +
           "\nLocAutoRefresh=60000\n"
           "[LocDef_03]\nName=Güterzug\nAcceleration=28\nBraking=14\n"
           "[LocDef_04]\nName=Rangierlok\n"
           "[LastSelection]\nLoc1=3\nLoc2=4\nLoc3=255\nLoc4=255\nLoc5=255\nLoc6=255\n"
           "Loc7=255\nLoc8=255\n";
}

// The packets of one slot from fromMs up to toMs, as (time, speed byte).
std::vector<std::pair<double, unsigned>> SlotPackets(const DeskRun& run, unsigned slot,
                                                     double fromMs, double toMs = 1e12) {
    std::vector<std::pair<double, unsigned>> sent;
    for (const ReceivedPacket& p : run.ReceivedPackets(fromMs)) {
        if (p.ms < toMs && p.bytes.size() == 7 && p.bytes[2] == 0x03 && p.bytes[3] == slot) {
            sent.emplace_back(p.ms, p.bytes[5]);
        }
    }
    return sent;
}

// Forward, light on.
unsigned Forward(unsigned step) { return 0x70 | step; }

}  // namespace

// One Home key sends the freight train from 0 to 14: steps 1 to 14 go out one by one about
// 0.2 s apart and full speed is reached after about 2.8 s. The loco without momentum keys takes
// its Home key at once, as it always did.
TEST(Momentum, OneKeyWalksTheFreightTrainUpAndTheShunterJumps) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(Profile(device));
    const std::string stamp = " stamp " + run.StampPath().string();
    run.StartDesk("1500 key 2;1600" + stamp + ";1600 key Home;2000 key 1;2100" + stamp +
                  ";2100 key Home;5600" + stamp);
    // Both locos run at the end: the signal's stops come after the last stamp.
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline && run.StampsInSimulatorTime().size() < 3) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(run.TerminateDesk(20s), 0);
    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 3u);

    const auto shunter = SlotPackets(run, 1, stamps[0], stamps[2]);
    ASSERT_FALSE(shunter.empty());
    EXPECT_EQ(shunter.front().second, Forward(14));
    EXPECT_LT(shunter.front().first - stamps[0], 250.0);

    const auto freight = SlotPackets(run, 0, stamps[1], stamps[2]);
    std::vector<unsigned> steps;
    for (const auto& [ms, speed] : freight) steps.push_back(speed);
    std::vector<unsigned> ramp;
    for (unsigned s = 1; s <= 14; ++s) ramp.push_back(Forward(s));
    ASSERT_EQ(steps, ramp);
    std::vector<double> gaps;
    for (std::size_t i = 1; i < freight.size(); ++i) {
        gaps.push_back(freight[i].first - freight[i - 1].first);
    }
    std::sort(gaps.begin(), gaps.end());
    const double median = gaps[gaps.size() / 2];
    EXPECT_GT(median, 170.0);
    EXPECT_LT(median, 260.0);
    const double first = freight.front().first - stamps[1];
    const double full = freight.back().first - stamps[1];
    EXPECT_GT(first, 150.0);
    EXPECT_LT(first, 500.0);
    EXPECT_GT(full, 2700.0);
    EXPECT_LT(full, 3600.0);
}

// Escape in the middle of the walk: step 0 goes out at once, and the walk does not resume.
TEST(Momentum, EscapeDuringTheWalkStopsAtOnce) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    run.WriteProfile(Profile(device));
    run.StartDesk("1500 key 1;1600 key Home;2800 stamp " + run.StampPath().string() +
                  ";2800 key Escape;4600 close");
    ASSERT_TRUE(run.Desk().Wait(60s));
    const auto stamps = run.StampsInSimulatorTime();
    ASSERT_EQ(stamps.size(), 1u);

    const auto before = SlotPackets(run, 0, 0);
    unsigned reached = 0;
    for (const auto& [ms, speed] : before) {
        if (ms < stamps[0]) reached = std::max(reached, speed & 0x0F);
    }
    EXPECT_GE(reached, 3u);
    EXPECT_LT(reached, 14u);

    const auto after = SlotPackets(run, 0, stamps[0]);
    ASSERT_FALSE(after.empty());
    // A step due at the same moment may go out just before the stop.
    std::size_t stop = 0;
    if (after[0].second != Forward(0) && after.size() > 1) stop = 1;
    EXPECT_EQ(after[stop].second, Forward(0));
    EXPECT_LT(after[stop].first - stamps[0], 300.0);
    for (std::size_t i = stop; i < after.size(); ++i) EXPECT_EQ(after[i].second, Forward(0));
}
