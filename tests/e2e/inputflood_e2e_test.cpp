// SPDX-License-Identifier: GPL-3.0-or-later
// The real desk against the real simulator while network clients flood it: a phone's burst
// settles at once, the desk's own keys go ahead of the floods, and no occupied slot goes without
// its refresh. The bounds here are generous, for a sanitised build on a loaded machine; the
// benchmark bench-input-flood measures the same runs tightly on an optimised build.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "floodscenario.h"

namespace {

std::string Joined(const std::vector<double>& values) {
    std::string text;
    for (double value : values) text += std::to_string(static_cast<int>(value)) + " ";
    return text;
}

// One packet on the wire: seven bytes at 10 ms each, and the answer.
constexpr double PacketMs = 75;

}  // namespace

// 5000 lines sweeping one loco, sent at once: merged before the desk, they cost it a few
// changes, and the loco is at the last speed on the wire shortly after the last byte.
TEST(InputFlood, AFiveThousandLineBurstFromOnePhoneSettlesAtOnce) {
    FloodScenario scenario;
    const FloodScenario::Burst burst = scenario.BurstFromOnePhone(5000);
    ASSERT_GE(burst.settleMs, 0) << "the loco never stayed at step " << burst.finalStep;
    RecordProperty("settle_ms", static_cast<int>(burst.settleMs));
    // Before the lines were merged, the burst took the desk 1.45 s in an optimised build, and
    // several times that in this one.
    EXPECT_LE(burst.settleMs, 1000.0);
}

// A phone floods loco 1 and a WebSocket floods panel 2 without pause while the operator presses
// Up on panel 3 eight times: each key's packet is the next to go out once its step ran in the
// desk, the keys' steps run close to when they were due, and panels 4 and 5, which only
// refresh, each go out within their interval and a few packets.
TEST(InputFlood, DeskKeysGoFirstAndNoSlotStarvesUnderPhoneAndWebSocketFloods) {
    FloodScenario scenario;
    const FloodScenario::KeysUnderFlood run = scenario.PressKeysUnderFlood();
    ASSERT_TRUE(run.problem.empty()) << run.problem;
    ASSERT_EQ(run.keyToWireMs.size(), static_cast<std::size_t>(FloodScenario::Keys));
    const std::string shown = "key to wire (ms): " + Joined(run.keyToWireMs) +
                              "\nstep ran to wire (ms): " + Joined(run.ranToWireMs) +
                              "\nrefresh gaps (ms): " + Joined(run.longestRefreshGapMs) +
                              "\nphone lines " + std::to_string(run.phoneLines) +
                              ", web messages " + std::to_string(run.webMessages) +
                              ", flood packets " + std::to_string(run.floodPackets);
    RecordProperty("flood", shown);
    // The floods really held the line.
    EXPECT_GE(run.floodPackets, 40) << shown;
    EXPECT_GE(run.phoneLines, 10000) << shown;
    EXPECT_GE(run.webMessages, 1000) << shown;
    for (int i = 0; i < FloodScenario::Keys; ++i) {
        // At most the flood packet that the line took while the key was being handed over.
        EXPECT_LE(run.packetsBefore[i], 1) << "key " << i + 1 << "\n" << shown;
        // One packet and 20 ms in an optimised build on a quiet machine.
        EXPECT_LE(run.keyToWireMs[i], 4 * PacketMs + 100) << "key " << i + 1 << "\n" << shown;
    }
    for (double gap : run.longestRefreshGapMs) {
        // Its interval and one packet per other occupied slot, and then some for the load.
        EXPECT_LE(gap, FloodScenario::RefreshMs + 8 * PacketMs + 500) << shown;
    }
}
