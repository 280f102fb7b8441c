// SPDX-License-Identifier: GPL-3.0-or-later
#include "locopicks.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "throttleslot.h"

namespace {

constexpr int Free = ThrottleSlot::EmptyAddress;

std::array<ThrottleSlot, 4> Slots(const std::array<int, 4>& addresses) {
    std::array<ThrottleSlot, 4> slots{};
    for (std::size_t k = 0; k < slots.size(); ++k) {
        slots[k].Address = addresses[k];
    }
    return slots;
}

TEST(LocoPicks, APickIsTakenLeftAsItIsOrRefusedForTheLocoAnotherPanelDrives) {
    using Outcome = LocoPick::Outcome;
    struct Case {
        std::string what;
        int panel;
        int address;
        Outcome result;
        int picked;
        int driving;
    };
    const std::array<ThrottleSlot, 4> slots = Slots({3, Free, 7, 9});
    const Case cases[] = {
        {"the loco the panel drives", 0, 3, Outcome::Unchanged, 3, -1},
        {"a free loco", 1, 5, Outcome::Taken, 5, -1},
        {"a free loco for a driving panel", 0, 5, Outcome::Taken, 5, -1},
        {"below 1 is loco 1", 1, 0, Outcome::Taken, 1, -1},
        {"the loco of a lower panel", 3, 3, Outcome::DrivenElsewhere, 3, 0},
        {"the loco of a higher panel", 1, 9, Outcome::DrivenElsewhere, 9, 3},
        {"no loco empties the panel", 2, Free, Outcome::Taken, Free, -1},
        {"no loco on an empty panel", 1, Free, Outcome::Unchanged, Free, -1},
    };
    for (const Case& c : cases) {
        const LocoPick pick = JudgePick(slots, c.panel, c.address);
        EXPECT_EQ(pick.Result, c.result) << c.what;
        EXPECT_EQ(pick.Address, c.picked) << c.what;
        EXPECT_EQ(pick.DrivingPanel, c.driving) << c.what;
    }
}

// The lower-numbered panel keeps the loco; the others are emptied in the order the check meets
// them, which is the order their packets go out.
TEST(LocoPicks, DuplicatesAreGivenUpByTheHigherPanelsInTheOrderOfTheirKeepers) {
    struct Case {
        std::array<int, 4> addresses;
        std::vector<int> givenUp;
    };
    const Case cases[] = {
        {{1, 2, 3, 4}, {}},     {{Free, Free, Free, Free}, {}}, {{5, 5, 5, Free}, {1, 2}},
        {{5, 6, 6, 5}, {3, 2}}, {{Free, 4, Free, 4}, {3}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DuplicatePanels(Slots(c.addresses)), c.givenUp)
            << c.addresses[0] << " " << c.addresses[1] << " " << c.addresses[2] << " "
            << c.addresses[3];
    }
}

}  // namespace
