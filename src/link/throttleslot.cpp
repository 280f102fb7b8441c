// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttleslot.h"

uint8_t ThrottleSlot::SpeedByte() const {
    uint8_t value = 0x40;
    if (Direction == 1) value |= 0x20;
    if (Headlight == 1) value |= 0x10;
    // OR without masking, as the station expects; the desk keeps steps within 0..14.
    return static_cast<uint8_t>(value | SpeedStep);
}

int ThrottleSlot::BuildLocoCommand(uint8_t* packet, int slotNumber) const {
    const auto number = static_cast<int8_t>(slotNumber);
    if (number < 0 || number > 9) return 0;
    packet[0] = 0xFF;
    packet[1] = 0xFF;
    packet[2] = 0x03;
    packet[3] = static_cast<uint8_t>(number);
    packet[4] = Address;
    packet[5] = SpeedByte();
    packet[6] = 0x00;
    return 1;
}
