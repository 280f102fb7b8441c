// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <vector>

// Cuts the received byte stream into packets: FF FF, a kind byte (2, 3 or 4) that fixes the
// length, then the rest. Bytes that cannot start or continue a packet are dropped, so the
// station finds the next FF FF after garbage. Payload bytes are taken as they come: 0xFF is a
// valid address or CV-1 inside a packet.
class PacketFramer {
public:
    // A packet left unfinished for this long is dropped, so one lost byte does not swallow the
    // head of the next packet. The desk sends a byte every 10 ms.
    static constexpr int64_t FrameTimeoutUs = 1'000'000;

    // Takes one byte received at nowUs; true when it completed a packet, which Packet() then
    // holds until the next call.
    bool Take(uint8_t byte, int64_t nowUs);
    const std::vector<uint8_t>& Packet() const { return packet_; }

    // Bytes dropped so far because they belonged to no packet.
    int64_t DroppedBytes() const { return dropped_; }

private:
    std::vector<uint8_t> pending_;
    std::vector<uint8_t> packet_;
    int64_t lastByteUs_ = 0;
    int64_t dropped_ = 0;
};
