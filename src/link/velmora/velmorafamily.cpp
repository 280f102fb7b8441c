// SPDX-License-Identifier: GPL-3.0-or-later
#include "velmorafamily.h"

#include "commandstationlink.h"
#include "locopacket.h"

StationFamily::Outcome VelmoraFamily::SendState(CommandStationLink& link, int slot,
                                                 const LocoState& state, bool awaitAnswer) {
    Outcome outcome;
    LocoPacket::Bytes packet{};
    if (LocoPacket::Build(state, slot, packet.data()) == 0) {
        outcome.sentTick = link.Ticks();
        return outcome;
    }
    link.SendPaced(packet.data(), LocoPacket::Length);
    outcome.sentTick = link.Ticks();
    if (!awaitAnswer) return outcome;
    uint8_t answer = 0;
    if (link.ReceiveTimed(&answer, 1, AcknowledgeTimeoutMs) == 1 &&
        answer == CommandStationLink::Acknowledge) {
        outcome.answer = Answer::Acknowledged;
    } else {
        // A gone device is named as such: it is not a station that answered wrong.
        outcome.answer = link.DeviceGone() ? Answer::DeviceGone : Answer::Failed;
    }
    return outcome;
}

uint8_t VelmoraFamily::StatusByte(const LocoState& state) const {
    return LocoPacket::SpeedByte(state);
}

bool VelmoraFamily::QueryVersion(CommandStationLink& link, uint8_t& version, uint32_t timeoutMs) {
    if (link.SendPaced(VersionQuery, sizeof VersionQuery) != 1) return false;
    return link.ReceiveTimed(&version, 1, timeoutMs) == 1;
}
