// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stationfamily.h"

// The first family: a seven-byte packet per slot, each byte 10 ms after the one before, and a
// "!" within 20 ms for a packet the station took. 14 speed steps and the light.
class VelmoraFamily : public StationFamily {
public:
    static constexpr int MaxSpeedStep = 14;
    // How long a loco packet's acknowledgement is awaited.
    static constexpr uint32_t AcknowledgeTimeoutMs = 20;

    int TopSpeed() const override { return MaxSpeedStep; }
    AddressRange Addresses() const override { return AddressRange::Velmora(); }
    Outcome SendState(CommandStationLink& link, int slot, const LocoState& state,
                      bool awaitAnswer) override;
    uint8_t StatusByte(const LocoState& state) const override;
};
