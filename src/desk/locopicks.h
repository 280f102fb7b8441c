// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct ThrottleSlot;

// The desk's pick rules: one address drives one slot only. The desk carries out what these
// decide (the stop of the loco driven so far, the beep, the packets, the selectors); the remote
// throttles pick through the desk and so follow the same rules.

// How a pick of a loco for a panel turns out.
struct LocoPick {
    enum class Outcome {
        // The panel drives that loco already: the train runs on, nothing is sent.
        Unchanged,
        // The panel takes the loco (the empty address empties it).
        Taken,
        // Another panel drives the loco and keeps it; this panel ends up empty.
        DrivenElsewhere,
    };
    Outcome Result = Outcome::Unchanged;
    // The address picked; an address below 1 (but the empty address) picks loco 1.
    int Address = 0;
    // The panel that drives the loco already, for DrivenElsewhere; else -1.
    int DrivingPanel = -1;
};

LocoPick JudgePick(std::span<const ThrottleSlot> slots, int panel, int address);

// The panels that must give up their loco because a lower-numbered panel drives the same
// address, in the order the desk empties them (the lower keeper first, then upwards).
std::vector<int> DuplicatePanels(std::span<const ThrottleSlot> slots);
