// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimlocotable.h"

#include <algorithm>

#include "dccexmessages.h"

namespace {

using Kind = DccExCommandLine::Kind;

constexpr int MaxCab = 10239;
// The reference pages number functions up to 68; the station stores the first 32 of them.
constexpr int MaxFunction = 68;
constexpr int StoredFunctions = 32;

}  // namespace

bool DccExSimLocoTable::ValidCab(int cab) { return cab >= 1 && cab <= MaxCab; }

bool DccExSimLocoTable::AskLoco(int cab) {
    if (!ValidCab(cab)) return false;
    if (locos_.count(cab) != 0) {
        Broadcast(cab);
    } else {
        output_.push_back(DccExReply::UnknownLoco(cab));
    }
    return true;
}

int DccExSimLocoTable::Capacity() const {
    // Newer versions tell how many slots are left, older ones the table's size.
    const int used = static_cast<int>(locos_.size());
    return version_.AtLeast(5, 5, 47) ? capacity_ - used : capacity_;
}

void DccExSimLocoTable::ForgetAll() {
    while (!locos_.empty()) Forget(locos_.begin()->first);
}

DccExSimLocoTable::Loco* DccExSimLocoTable::Find(int cab, bool add) {
    if (const auto found = locos_.find(cab); found != locos_.end()) return &found->second;
    if (!add) return nullptr;
    if (static_cast<int>(locos_.size()) >= capacity_) {
        output_.push_back(DccExReply::Diagnostic("Loco table full"));
        return nullptr;
    }
    // The lowest slot no loco holds.
    std::vector<bool> taken(locos_.size() + 1, false);
    for (const auto& [other, loco] : locos_) {
        if (loco.Slot < static_cast<int>(taken.size()))
            taken[static_cast<size_t>(loco.Slot)] = true;
    }
    const int slot = static_cast<int>(std::find(taken.begin(), taken.end(), false) - taken.begin());
    return &(locos_[cab] = Loco{128, 0, slot});
}

void DccExSimLocoTable::Broadcast(int cab) {
    const Loco& loco = locos_.at(cab);
    // Newer versions print 0 where older ones print the slot.
    const int reg = version_.AtLeast(5, 5, 46) ? 0 : loco.Slot;
    output_.push_back(DccExReply::Loco(cab, reg, loco.SpeedByte, loco.Functions));
}

bool DccExSimLocoTable::Throttle(const DccExCommandLine& c) {
    if (c.Direction != 0 && c.Direction != 1) return false;
    if (c.Speed < DccExSpeed::EmergencyStop || c.Speed > DccExSpeed::Max) return false;
    // Address 0 takes only the emergency stop of every loco.
    if (c.Cab == 0 && c.Speed == DccExSpeed::EmergencyStop) {
        EmergencyStopAll();
        return true;
    }
    if (!ValidCab(c.Cab)) return false;
    Loco* loco = Find(c.Cab, true);
    // A full table: newer versions refuse with <X>, older ones only print the diagnostic.
    if (loco == nullptr) return !version_.AtLeast(5, 5);
    if (c.What == Kind::ThrottleOld) {
        output_.push_back(DccExReply::OldThrottle(c.Reg, c.Speed, c.Direction));
    }
    const int speedByte = DccExSpeed::SpeedByte(c.Speed, c.Direction);
    if (loco->SpeedByte != speedByte) {
        loco->SpeedByte = speedByte;
        Broadcast(c.Cab);
    }
    return true;
}

bool DccExSimLocoTable::SetFunctionBit(int cab, int function, bool on) {
    Loco* loco = Find(cab, false);
    // Older versions keep F0 to F28 only; F32 and above are sent once and never stored.
    const int stored = version_.AtLeast(5, 0) ? StoredFunctions : 29;
    if (loco == nullptr || function >= stored) return false;
    const uint32_t bit = 1U << function;
    const uint32_t functions = on ? loco->Functions | bit : loco->Functions & ~bit;
    if (functions == loco->Functions) return false;
    loco->Functions = functions;
    Broadcast(cab);
    return true;
}

bool DccExSimLocoTable::Function(const DccExCommandLine& c) {
    if (!ValidCab(c.Cab) || c.Function < 0 || c.Function > MaxFunction) return false;
    if (Find(c.Cab, true) == nullptr) return !version_.AtLeast(5, 5);
    SetFunctionBit(c.Cab, c.Function, c.State == 1);
    return true;
}

bool DccExSimLocoTable::FunctionGroup(const DccExCommandLine& c) {
    if (!ValidCab(c.Cab)) return false;
    // Which functions the group sets, and the bit of each in the byte.
    std::vector<std::pair<int, int>> group;
    int bits = c.Byte1;
    if (c.Byte2 < 0) {
        if (c.Byte1 >= 128 && c.Byte1 <= 159) {
            group = {{0, 4}, {1, 0}, {2, 1}, {3, 2}, {4, 3}};
        } else if (c.Byte1 >= 176 && c.Byte1 <= 191) {
            group = {{5, 0}, {6, 1}, {7, 2}, {8, 3}};
        } else if (c.Byte1 >= 160 && c.Byte1 <= 175) {
            group = {{9, 0}, {10, 1}, {11, 2}, {12, 3}};
        } else {
            return false;
        }
    } else {
        if ((c.Byte1 != 222 && c.Byte1 != 223) || c.Byte2 > 255) return false;
        const int first = c.Byte1 == 222 ? 13 : 21;
        for (int i = 0; i < 8; ++i) group.emplace_back(first + i, i);
        bits = c.Byte2;
    }
    if (Find(c.Cab, true) == nullptr) return !version_.AtLeast(5, 5);
    // The group is set one function after the other: one broadcast per change.
    for (const auto& [function, bit] : group) SetFunctionBit(c.Cab, function, (bits >> bit) & 1);
    return true;
}

void DccExSimLocoTable::EmergencyStopAll() {
    // Every loco to the emergency stop code, its direction kept. Newer versions print every
    // loco, older ones those whose state changed.
    const bool everyLoco = version_.AtLeast(5, 5);
    for (auto& [cab, loco] : locos_) {
        const int stopped = (loco.SpeedByte & 0x80) | 1;
        const bool changed = stopped != loco.SpeedByte;
        loco.SpeedByte = stopped;
        if (changed || everyLoco) Broadcast(cab);
    }
}

void DccExSimLocoTable::Forget(int cab) {
    if (locos_.erase(cab) == 0) return;
    // Since 5.2.71 a forgotten loco is stopped and said so; before, nothing is printed.
    if (!version_.AtLeast(5, 2, 71)) return;
    output_.push_back(DccExReply::Loco(cab, 0, 1, 0));
    output_.push_back(DccExReply::Forgotten(cab));
}
