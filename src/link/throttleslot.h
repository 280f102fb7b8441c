// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

#include "locostate.h"

// The state of one throttle panel.
struct ThrottleSlot {
    static constexpr uint8_t EmptyAddress = 255;

    uint8_t Address = EmptyAddress;  // 255 = no loco selected
    uint8_t SpeedStep = 0;           // 0 = stop, 14 = full speed
    int Direction = 1;               // 1 = forward
    int Headlight = 1;               // 1 = on

    bool Occupied() const { return Address != EmptyAddress; }

    // The slot as the line's owner takes it.
    LocoState State() const;
};
