// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The state of one throttle panel, and its encoding on the wire.
struct ThrottleSlot {
    static constexpr uint8_t EmptyAddress = 255;
    static constexpr int LocoCommandLength = 7;

    uint8_t Address = EmptyAddress;  // 255 = no loco selected
    uint8_t SpeedStep = 0;           // 0 = stop, 14 = full speed
    int Direction = 1;               // 1 = forward
    int Headlight = 1;               // 1 = on

    bool Occupied() const { return Address != EmptyAddress; }

    uint8_t SpeedByte() const;
    // 1 and the seven bytes in packet; 0 and nothing written for a slot number outside 0..9.
    int BuildLocoCommand(uint8_t* packet, int slotNumber) const;
};
