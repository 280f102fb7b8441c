// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <utility>
#include <vector>

#include "stationfamily.h"

// A station with 126 speeds, F0..F28 and track power that keeps every state it is handed.
class RecordingFamily : public StationFamily {
public:
    int TopSpeed() const override { return 126; }
    int HighestFunction() const override { return 28; }
    bool SwitchesTrackPower() const override { return true; }
    Outcome SendState(CommandStationLink&, int slot, const LocoState& state, bool) override {
        sent.emplace_back(slot, state);
        return {};
    }
    uint8_t StatusByte(const LocoState& state) const override {
        return static_cast<uint8_t>(state.Speed);
    }

    std::vector<std::pair<int, LocoState>> sent;
};
