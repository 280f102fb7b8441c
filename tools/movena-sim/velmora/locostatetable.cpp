// SPDX-License-Identifier: GPL-3.0-or-later
#include "locostatetable.h"

#include <cstdio>

// Reads step from bits 0–3, headlight from bit 4 and direction from bit 5, and counts every
// command per address. For example, 0x35 gives step 5, light on, forward.
bool LocoStateTable::Apply(int slot, int address, uint8_t speedByte) {
    LocoState next;
    next.SpeedStep = speedByte & 0x0F;
    next.Direction = (speedByte & 0x20) != 0 ? 1 : 0;
    next.Headlight = (speedByte & 0x10) != 0 ? 1 : 0;
    next.LastSlot = slot;
    next.SpeedByte = speedByte;

    auto found = locos_.find(address);
    if (found == locos_.end()) {
        next.Commands = 1;
        locos_.emplace(address, next);
        return true;
    }
    // A change is judged on the raw byte and the slot only. A refresh that repeats them returns
    // false, yet Commands still grows.
    const bool changed = !found->second.SameDrive(next);
    next.Commands = found->second.Commands + 1;
    found->second = next;
    return changed;
}

std::string LocoStateTable::Format() const {
    std::string text = "address slot step direction light byte commands\n";
    char line[96];
    // std::map iterates in ascending key order, so the table is sorted by address.
    for (const auto& [address, loco] : locos_) {
        std::snprintf(line, sizeof line, "%7d %4d %4d %-9s %-5s  %02X %8lld\n", address,
                      loco.LastSlot, loco.SpeedStep, loco.Direction != 0 ? "forward" : "reverse",
                      loco.Headlight != 0 ? "on" : "off", loco.SpeedByte,
                      static_cast<long long>(loco.Commands));
        text += line;
    }
    return text;
}
