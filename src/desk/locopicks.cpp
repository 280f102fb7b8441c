// SPDX-License-Identifier: GPL-3.0-or-later
#include "locopicks.h"

#include <algorithm>
#include <cstddef>

#include "throttleslot.h"

namespace {
// The other panel that drives the address; -1 when none does.
int PanelDriving(std::span<const ThrottleSlot> slots, int address, int except) {
    if (address == ThrottleSlot::EmptyAddress) return -1;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        if (static_cast<int>(k) != except && slots[k].Address == address) {
            return static_cast<int>(k);
        }
    }
    return -1;
}
}  // namespace

LocoPick JudgePick(std::span<const ThrottleSlot> slots, int panel, int address) {
    LocoPick pick;
    pick.Address = address == ThrottleSlot::EmptyAddress || address >= 1 ? address : 1;
    // Picking the shown loco again is how the list is left unchanged: the train runs on.
    if (pick.Address == slots[static_cast<std::size_t>(panel)].Address) return pick;
    pick.DrivingPanel = PanelDriving(slots, pick.Address, panel);
    pick.Result =
        pick.DrivingPanel >= 0 ? LocoPick::Outcome::DrivenElsewhere : LocoPick::Outcome::Taken;
    return pick;
}

std::vector<int> DuplicatePanels(std::span<const ThrottleSlot> slots) {
    std::vector<int> duplicates;
    const auto givenUp = [&duplicates](std::size_t k) {
        return std::find(duplicates.begin(), duplicates.end(), static_cast<int>(k)) !=
               duplicates.end();
    };
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const int address = slots[i].Address;
        // A panel that gave up its loco keeps none for the panels above it.
        if (address == ThrottleSlot::EmptyAddress || givenUp(i)) continue;
        for (std::size_t j = i + 1; j < slots.size(); ++j) {
            if (slots[j].Address == address && !givenUp(j))
                duplicates.push_back(static_cast<int>(j));
        }
    }
    return duplicates;
}
