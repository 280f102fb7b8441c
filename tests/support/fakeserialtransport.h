// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <deque>
#include <optional>
#include <vector>

#include "serialtransport.h"
#include "tickclock.h"

// An in-memory serial channel for tests: it records every byte written with the tick at which
// it went out, and plays the station's answers from a queue.
class FakeSerialTransport : public SerialTransport {
public:
    struct Written {
        uint8_t byte;
        uint32_t tick;
    };

    explicit FakeSerialTransport(TickClock& clock) : clock_(clock) {}

    int Read(uint8_t* buffer, int n) override;
    int Write(const uint8_t* buffer, int n) override;
    bool DeviceGone() const override { return gone; }

    // The bytes written, cut into packets by the length that their third byte announces.
    std::vector<std::vector<uint8_t>> Packets() const;
    std::vector<uint8_t> WrittenBytes() const;
    void Queue(std::initializer_list<uint8_t> bytes) { incoming.insert(incoming.end(), bytes); }

    // When set, this byte is queued each time a complete packet has been written, as a station
    // that acknowledges everything would.
    std::optional<uint8_t> autoAnswer;
    // When set, the device reports that it went away.
    bool gone = false;

    std::vector<Written> written;
    std::deque<uint8_t> incoming;

private:
    TickClock& clock_;
    std::size_t packetStart_ = 0;
};
