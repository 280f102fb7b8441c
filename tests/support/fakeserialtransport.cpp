// SPDX-License-Identifier: GPL-3.0-or-later
#include "fakeserialtransport.h"

#include "packetlength.h"

namespace {
// An unknown kind is cut after its three head bytes, so what follows still splits.
std::size_t LengthOf(uint8_t kind) {
    const int length = PacketLength(kind);
    return length == 0 ? 3 : static_cast<std::size_t>(length);
}
}  // namespace

int FakeSerialTransport::Read(uint8_t* buffer, int n) {
    int count = 0;
    while (count < n && !incoming.empty()) {
        buffer[count++] = incoming.front();
        incoming.pop_front();
    }
    return count;
}

int FakeSerialTransport::Write(const uint8_t* buffer, int n) {
    // A test may clear what was written; the next packet then starts afresh.
    if (packetStart_ > written.size()) packetStart_ = written.size();
    for (int i = 0; i < n; ++i) {
        written.push_back({buffer[i], clock_.Ticks()});
        const std::size_t sofar = written.size() - packetStart_;
        if (sofar >= 3 && sofar == LengthOf(written[packetStart_ + 2].byte)) {
            packetStart_ = written.size();
            if (autoAnswer) incoming.push_back(*autoAnswer);
        }
    }
    return 1;
}

std::vector<std::vector<uint8_t>> FakeSerialTransport::Packets() const {
    std::vector<std::vector<uint8_t>> packets;
    std::size_t i = 0;
    while (i < written.size()) {
        const std::size_t length = i + 2 < written.size() ? LengthOf(written[i + 2].byte) : 3;
        std::vector<uint8_t> packet;
        for (std::size_t j = i; j < written.size() && j < i + length; ++j) {
            packet.push_back(written[j].byte);
        }
        packets.push_back(std::move(packet));
        i += length;
    }
    return packets;
}

std::vector<uint8_t> FakeSerialTransport::WrittenBytes() const {
    std::vector<uint8_t> bytes;
    for (const auto& w : written) bytes.push_back(w.byte);
    return bytes;
}
