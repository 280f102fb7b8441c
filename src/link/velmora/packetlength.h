// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Every packet starts FF FF and a kind byte that fixes its whole length: 2 is the five-byte
// version query, 3 a seven-byte loco command or simple-mode packet, 4 an eight-byte
// programming packet. 0 for any other kind: the reader decides what to make of it.
constexpr int PacketLength(uint8_t kind) {
    switch (kind) {
        case 2:
            return 5;
        case 3:
            return 7;
        case 4:
            return 8;
        default:
            return 0;
    }
}
