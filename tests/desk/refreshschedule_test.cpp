// SPDX-License-Identifier: GPL-3.0-or-later
#include "refreshschedule.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "throttleslot.h"

namespace {

constexpr int Free = ThrottleSlot::EmptyAddress;

// The choice among slots, without a desk: which one is due, and which goes first when several
// are. The interval is 2000 ms.
TEST(RefreshSchedule, TheLongestWaitingDueOccupiedSlotGoesFirstTheLowestOfEquals) {
    struct Case {
        std::string what;
        std::array<int, 3> addresses;
        std::array<uint32_t, 3> lastSend;
        uint32_t now;
        int next;
    };
    const Case cases[] = {
        {"nothing occupied", {Free, Free, Free}, {0, 0, 0}, 10000, -1},
        {"exactly the interval is not yet due", {3, Free, Free}, {1000, 0, 0}, 3000, -1},
        {"one past the interval is due", {3, Free, Free}, {1000, 0, 0}, 3001, 0},
        {"an empty slot is never due", {Free, 4, Free}, {0, 5000, 0}, 7001, 1},
        {"the longest wait beats the lower slot", {3, 4, 5}, {900, 500, 800}, 5000, 1},
        {"equal waits: the lowest slot", {3, 4, 5}, {900, 500, 500}, 5000, 1},
        {"elapsed across the wrap of the tick", {3, 4, Free}, {0xFFFFFF00, 100, 0}, 2200, 0},
    };
    RefreshSchedule schedule;
    for (const Case& c : cases) {
        std::array<ThrottleSlot, 3> slots{};
        for (std::size_t k = 0; k < slots.size(); ++k) {
            slots[k].Address = c.addresses[k];
        }
        EXPECT_EQ(schedule.Next(slots, c.lastSend, c.now), c.next) << c.what;
    }
}

// A slot restarted now (a new document, a new loco) falls due one tick later, so at the next
// poll, whatever the interval.
TEST(RefreshSchedule, ARestartedSlotFallsDueWithTheNextTick) {
    for (int32_t interval : {1, 2000, 60000}) {
        RefreshSchedule schedule;
        schedule.SetInterval(interval);
        std::array<ThrottleSlot, 1> slots{};
        slots[0].Address = 3;
        const uint32_t now = 100;
        const std::array<uint32_t, 1> lastSend{schedule.DueNow(now)};
        EXPECT_EQ(schedule.Next(slots, lastSend, now), -1) << interval;
        EXPECT_EQ(schedule.Next(slots, lastSend, now + 1), 0) << interval;
    }
}

}  // namespace
