// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "linkexchange.h"
#include "linktrafficobserver.h"

class CommandStationLink;
class TickClock;

// Keeps the last Capacity exchanges of the link in a ring. It watches the link only while at
// least one listener is attached; with none, the link runs as if it were not there. Each
// exchange gets a running number, so a reader can ask for what is new since it last looked.
// The line's thread writes while the window thread reads: every access holds the lock, and a
// reader gets a copy, never a half-written row.
class TrafficRecorder : public LinkTrafficObserver {
public:
    static constexpr std::size_t Capacity = 10000;

    TrafficRecorder(CommandStationLink& link, TickClock& clock);
    ~TrafficRecorder() override;
    TrafficRecorder(const TrafficRecorder&) = delete;
    TrafficRecorder& operator=(const TrafficRecorder&) = delete;

    void AddListener();
    void RemoveListener();
    bool Recording() const { return listeners_ > 0; }

    // The number the next exchange will get; the exchanges kept are FirstKept() up to
    // NextNumber() − 1. The newest may still be taking its answer.
    uint64_t NextNumber() const;
    uint64_t FirstKept() const;
    // A copy of an exchange that is kept (FirstKept() <= number < NextNumber()).
    LinkExchange At(uint64_t number) const;

    void SendStarting() override;
    void Flushed(const uint8_t* bytes, int count) override;
    void ByteSent(uint8_t byte) override;
    void Received(const uint8_t* bytes, int count, bool complete) override;
    void LineSent(std::string_view line) override;
    void LineReceived(LinkExchange::LineKind kind, std::string_view text,
                      std::size_t dropped) override;

private:
    LinkExchange& Current() { return ring_[(next_ - 1) % Capacity]; }
    uint64_t FirstKeptLocked() const { return next_ > Capacity ? next_ - Capacity : 0; }
    uint32_t SinceStart();
    // A row of its own for one text line.
    void RecordLine(LinkExchange::LineKind kind, std::string_view text, std::size_t length);

    CommandStationLink& link_;
    TickClock& clock_;
    const uint32_t startTick_;
    int listeners_ = 0;
    mutable std::mutex mutex_;
    std::vector<LinkExchange> ring_;
    uint64_t next_ = 0;
    // The exchange under way takes the receives that follow its send.
    bool open_ = false;
    uint32_t lastByteTick_ = 0;
};
