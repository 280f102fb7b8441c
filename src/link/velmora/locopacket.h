// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

#include "locostate.h"

// The first family's seven-byte loco packet: FF FF 03, the slot number, the address, the speed
// byte and a zero. The station keeps one slot per panel; an empty panel's slot goes out with
// address 255, the station's own "no loco".
namespace LocoPacket {
constexpr int Length = 7;
constexpr uint8_t EmptyAddress = 255;
using Bytes = std::array<uint8_t, Length>;

// 0x40, direction 0x20, light 0x10, the speed step in the low bits.
uint8_t SpeedByte(const LocoState& state);
// 1 and the seven bytes in packet; 0 and nothing written for a slot number outside 0..9.
int Build(const LocoState& state, int slotNumber, uint8_t* packet);
}  // namespace LocoPacket
