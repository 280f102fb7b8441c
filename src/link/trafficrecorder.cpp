// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficrecorder.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "commandstationlink.h"
#include "tickclock.h"

namespace {
// Times and counts are kept in 16 bits; anything longer shows as the largest value.
uint16_t ClampMs(uint32_t ms) {
    return static_cast<uint16_t>(std::min<uint32_t>(ms, std::numeric_limits<uint16_t>::max()));
}
}  // namespace

TrafficRecorder::TrafficRecorder(CommandStationLink& link, TickClock& clock)
    : link_(link), clock_(clock), startTick_(clock.Ticks()) {}

TrafficRecorder::~TrafficRecorder() {
    if (listeners_ > 0) link_.SetTrafficObserver(nullptr);
}

void TrafficRecorder::AddListener() {
    if (listeners_++ > 0) return;
    {
        // The ring is only paid for once somebody looks.
        std::lock_guard lock(mutex_);
        if (ring_.empty()) ring_.resize(Capacity);
    }
    link_.SetTrafficObserver(this);
}

void TrafficRecorder::RemoveListener() {
    if (listeners_ == 0 || --listeners_ > 0) return;
    link_.SetTrafficObserver(nullptr);
    std::lock_guard lock(mutex_);
    open_ = false;
}

uint64_t TrafficRecorder::NextNumber() const {
    std::lock_guard lock(mutex_);
    return next_;
}

uint64_t TrafficRecorder::FirstKept() const {
    std::lock_guard lock(mutex_);
    return FirstKeptLocked();
}

LinkExchange TrafficRecorder::At(uint64_t number) const {
    std::lock_guard lock(mutex_);
    return ring_[number % Capacity];
}

uint32_t TrafficRecorder::SinceStart() { return clock_.Ticks() - startTick_; }

void TrafficRecorder::SendStarting() {
    std::lock_guard lock(mutex_);
    ++next_;
    Current() = LinkExchange{};
    Current().StartMs = SinceStart();
    open_ = true;
}

void TrafficRecorder::Flushed(const uint8_t* bytes, int count) {
    std::lock_guard lock(mutex_);
    if (!open_ || count <= 0) return;
    LinkExchange& exchange = Current();
    const int kept = exchange.FlushedKept();
    const int keep = std::min(count, LinkExchange::MaxFlushedKept - kept);
    std::copy(bytes, bytes + keep, exchange.Flushed.begin() + kept);
    exchange.FlushedCount = ClampMs(static_cast<uint32_t>(exchange.FlushedCount + count));
}

void TrafficRecorder::ByteSent(uint8_t byte) {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    LinkExchange& exchange = Current();
    const uint32_t now = clock_.Ticks();
    if (exchange.SentCount == 0) {
        exchange.StartMs = now - startTick_;
    } else if (exchange.SentCount < LinkExchange::MaxSent) {
        exchange.GapMs[exchange.SentCount] = ClampMs(now - lastByteTick_);
    }
    if (exchange.SentCount < LinkExchange::MaxSent) exchange.Sent[exchange.SentCount++] = byte;
    lastByteTick_ = now;
}

void TrafficRecorder::Received(const uint8_t* bytes, int count, bool complete) {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    LinkExchange& exchange = Current();
    for (int i = 0; i < count && exchange.AnswerCount < LinkExchange::MaxAnswer; ++i) {
        exchange.Answer[exchange.AnswerCount++] = bytes[i];
    }
    // Once a wait has run out the exchange stays timed out, whatever a later wait brings.
    if (exchange.End != LinkExchange::AnswerEnd::TimedOut) {
        exchange.End =
            complete ? LinkExchange::AnswerEnd::Complete : LinkExchange::AnswerEnd::TimedOut;
    }
    exchange.AnswerMs = ClampMs(clock_.Ticks() - lastByteTick_);
}

void TrafficRecorder::LineSent(std::string_view line) {
    RecordLine(LinkExchange::LineKind::Sent, line, line.size());
}

void TrafficRecorder::LineReceived(LinkExchange::LineKind kind, std::string_view text,
                                   std::size_t dropped) {
    RecordLine(kind, text, kind == LinkExchange::LineKind::Dropped ? dropped : text.size());
}

void TrafficRecorder::RecordLine(LinkExchange::LineKind kind, std::string_view text,
                                 std::size_t length) {
    std::lock_guard lock(mutex_);
    ++next_;
    LinkExchange& exchange = Current();
    exchange = LinkExchange{};
    exchange.StartMs = SinceStart();
    exchange.Line = kind;
    exchange.LineLength = static_cast<uint16_t>(
        std::min<std::size_t>(std::max(length, text.size()), std::numeric_limits<uint16_t>::max()));
    const std::size_t kept = std::min<std::size_t>(text.size(), LinkExchange::MaxLine);
    for (std::size_t i = 0; i < kept; ++i) {
        // A diagnostic may span lines: the row stays one line of the saved text.
        const char c = text[i];
        exchange.LineText[i] = c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
    }
    exchange.LineCount = static_cast<uint8_t>(kept);
    // A line takes no answer: bytes that follow belong to no exchange of packets.
    open_ = false;
}
