// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

#include "linkexchange.h"

// Told about every step of the link's exchanges, as they happen on the wire. The link calls
// it only while one is attached, so an unwatched link pays nothing.
class LinkTrafficObserver {
public:
    virtual ~LinkTrafficObserver() = default;

    // A paced send begins; what follows until the next one belongs to this exchange.
    virtual void SendStarting() = 0;
    // Bytes that were waiting before the send and were thrown away.
    virtual void Flushed(const uint8_t* bytes, int count) = 0;
    // One byte has been handed to the channel.
    virtual void ByteSent(uint8_t byte) = 0;
    // A timed receive ended: what arrived, and whether all that was asked for came in time.
    virtual void Received(const uint8_t* bytes, int count, bool complete) = 0;
    // A station that speaks in text lines: one line went out whole, or one came in, as its
    // family read it (dropped is the full length of input too long to keep).
    virtual void LineSent(std::string_view line) { (void)line; }
    virtual void LineReceived(LinkExchange::LineKind kind, std::string_view text,
                              std::size_t dropped) {
        (void)kind;
        (void)text;
        (void)dropped;
    }
};
