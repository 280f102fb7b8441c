// SPDX-License-Identifier: GPL-3.0-or-later
#include "locopacket.h"

namespace LocoPacket {

uint8_t SpeedByte(const LocoState& state) {
    uint8_t value = 0x40;
    if (state.Direction == 1) value |= 0x20;
    if (state.Light()) value |= 0x10;
    // OR without masking, as the station expects; the desk keeps steps within 0..14.
    return static_cast<uint8_t>(value | static_cast<uint8_t>(state.Speed));
}

int Build(const LocoState& state, int slotNumber, uint8_t* packet) {
    const auto number = static_cast<int8_t>(slotNumber);
    if (number < 0 || number > 9) return 0;
    packet[0] = 0xFF;
    packet[1] = 0xFF;
    packet[2] = 0x03;
    packet[3] = static_cast<uint8_t>(number);
    // An address the byte cannot hold goes out as "no loco": cut short it would be another's.
    const bool fits = state.Occupied() && state.Address >= 0 && state.Address < EmptyAddress;
    packet[4] = fits ? static_cast<uint8_t>(state.Address) : EmptyAddress;
    packet[5] = SpeedByte(state);
    packet[6] = 0x00;
    return 1;
}

}  // namespace LocoPacket
