// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// One slot's state as the desk hands it to the line's owner, in no station's own terms: each
// station family turns it into what goes on its line and encodes only what that line can carry.
struct LocoState {
    // The slot drives no loco; a family either says so on its line its own way or sends nothing.
    static constexpr int NoLoco = -1;
    static constexpr uint32_t LightFunction = 1u << 0;

    int Address = NoLoco;
    // 0 = stop, up to the family's top speed.
    int Speed = 0;
    // 1 = forward.
    int Direction = 1;
    // Bit n = function Fn on; F0 is the light.
    uint32_t Functions = LightFunction;

    bool Occupied() const { return Address != NoLoco; }
    bool Light() const { return (Functions & LightFunction) != 0; }
    bool operator==(const LocoState&) const = default;
};
