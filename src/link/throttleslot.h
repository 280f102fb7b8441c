// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "locostate.h"

// The state of one throttle panel.
struct ThrottleSlot {
    // No loco selected: a value no family drives. How a family says so on its line or in the
    // profile is its own business.
    static constexpr int EmptyAddress = LocoState::NoLoco;

    int Address = EmptyAddress;
    uint8_t SpeedStep = 0;           // 0 = stop, 14 = full speed
    int Direction = 1;               // 1 = forward
    int Headlight = 1;               // 1 = on
    // On a family with 126 speeds: the speed 0..126, the step × 9 unless a remote throttle or
    // the station set one in between. The step is then the speed rounded up, so a loco that
    // moves never shows step 0.
    uint8_t FineSpeed = 0;
    // Functions F1 and up, bit n = Fn; F0 is the light.
    uint32_t Functions = 0;

    bool Occupied() const { return Address != EmptyAddress; }

    // The slot as the line's owner takes it, its speed in the family's range (14 or 126).
    LocoState State(int topSpeed = 14) const;
};
