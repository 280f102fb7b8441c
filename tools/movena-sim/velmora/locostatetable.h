// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <map>
#include <string>

// What the station last heard for one loco address.
struct LocoState {
    int SpeedStep = 0;  // low four bits of the speed byte
    int Direction = 1;  // 1 = forward
    int Headlight = 0;  // 1 = on
    int LastSlot = 0;   // slot number of the last command for this address
    uint8_t SpeedByte = 0;
    int64_t Commands = 0;  // loco commands received for this address

    bool SameDrive(const LocoState& other) const {
        return SpeedByte == other.SpeedByte && LastSlot == other.LastSlot;
    }
};

// Every loco the station was sent, by address.
class LocoStateTable {
public:
    // Records a loco command; true when it changed what the table shows (a new address, or a
    // new speed byte or slot), false for a refresh that repeats the last command.
    bool Apply(int slot, int address, uint8_t speedByte);

    const std::map<int, LocoState>& Locos() const { return locos_; }
    // A fixed-width text table, one line per address, with a heading.
    std::string Format() const;

private:
    std::map<int, LocoState> locos_;
};
