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
    // The version query and how long its one answer byte is awaited.
    static constexpr uint8_t VersionQuery[] = {0xFF, 0xFF, 0x02, 0x99, 0x99};
    static constexpr uint32_t VersionTimeoutMs = 100;

    // Asks the station for its firmware version; true with version set when it answered.
    static bool QueryVersion(CommandStationLink& link, uint8_t& version,
                             uint32_t timeoutMs = VersionTimeoutMs);

    int TopSpeed() const override { return MaxSpeedStep; }
    AddressRange Addresses() const override { return AddressRange::Velmora(); }
    Outcome SendState(CommandStationLink& link, int slot, const LocoState& state,
                      bool awaitAnswer) override;
    uint8_t StatusByte(const LocoState& state) const override;
};
