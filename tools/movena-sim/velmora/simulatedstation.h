// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

#include "locostatetable.h"
#include "packetframer.h"
#include "simulateddecoder.h"

// The command station as the desk sees it over the serial line, without any I/O: bytes go in
// one at a time, the answer to a packet comes back when its last byte is in. Loco commands
// are acknowledged with "!", the version query with the version byte, programming packets with
// "!" and a result byte (1 positive, 0 negative) from the decoder on the programming track.
// A complete packet whose content makes no sense is answered with "?".
class SimulatedStation {
public:
    static constexpr uint8_t Acknowledge = '!';
    static constexpr uint8_t Refusal = '?';
    static constexpr uint8_t DefaultVersionByte = 0x12;

    // Takes one byte received at nowUs (microseconds on any steady clock) and returns the bytes
    // to send back, empty while a packet is incomplete or when the station is muted.
    std::vector<uint8_t> Receive(uint8_t byte, int64_t nowUs);

    void SetVersionByte(uint8_t version) { versionByte_ = version; }
    uint8_t VersionByte() const { return versionByte_; }
    // A muted station still takes every packet (locos, CV writes) but answers nothing.
    void SetMuted(bool muted) { muted_ = muted; }
    bool Muted() const { return muted_; }
    // The byte sent where "!" belongs; any other value makes the desk see a failure.
    void SetAcknowledgeByte(uint8_t byte) { acknowledgeByte_ = byte; }
    uint8_t AcknowledgeByte() const { return acknowledgeByte_; }

    SimulatedDecoder& Decoder() { return decoder_; }
    const SimulatedDecoder& Decoder() const { return decoder_; }
    const LocoStateTable& Locos() const { return locos_; }
    // True once after a packet changed the loco table.
    bool TakeLocosChanged();

    int64_t PacketsTaken() const { return packetsTaken_; }
    int64_t PacketsRefused() const { return packetsRefused_; }
    int64_t BytesDropped() const { return framer_.DroppedBytes(); }

private:
    std::vector<uint8_t> Answer(const std::vector<uint8_t>& packet);
    std::vector<uint8_t> AnswerLocoOrSimple(const std::vector<uint8_t>& packet);
    std::vector<uint8_t> AnswerServiceMode(const std::vector<uint8_t>& packet);
    std::vector<uint8_t> AnswerDirect(uint8_t instruction, uint8_t cvLow, uint8_t data,
                                      uint8_t closing);
    std::vector<uint8_t> Result(bool positive);
    std::vector<uint8_t> Refuse();

    PacketFramer framer_;
    SimulatedDecoder decoder_;
    LocoStateTable locos_;
    uint8_t versionByte_ = DefaultVersionByte;
    uint8_t acknowledgeByte_ = Acknowledge;
    bool muted_ = false;
    bool locosChanged_ = false;
    int64_t packetsTaken_ = 0;
    int64_t packetsRefused_ = 0;
};
