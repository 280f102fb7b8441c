// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// One exchange on the link as it went over the wire: what was flushed before the send, the
// bytes with the time between them, and what came back. Fixed size, so a ring of them costs
// no allocation while the link runs.
struct LinkExchange {
    // The longest packet of the protocol.
    static constexpr int MaxSent = 8;
    // A programming answer is two bytes; more than this is kept as the first ones only.
    static constexpr int MaxAnswer = 8;
    // Stray bytes are counted in full, but only the first ones are kept for the record.
    static constexpr int MaxFlushedKept = 16;

    enum class AnswerEnd : uint8_t {
        NotAwaited,  // nobody waited for an answer
        Complete,    // every byte waited for arrived in time
        TimedOut,    // a wait ran out; Answer holds what came before that
    };

    // Milliseconds since the recording began, when the first byte went out.
    uint32_t StartMs = 0;
    uint8_t SentCount = 0;
    std::array<uint8_t, MaxSent> Sent{};
    // GapMs[i]: milliseconds between byte i − 1 and byte i; GapMs[0] is always 0.
    std::array<uint16_t, MaxSent> GapMs{};
    uint8_t AnswerCount = 0;
    std::array<uint8_t, MaxAnswer> Answer{};
    AnswerEnd End = AnswerEnd::NotAwaited;
    // Milliseconds from the last byte sent to the end of the last wait.
    uint16_t AnswerMs = 0;
    uint16_t FlushedCount = 0;
    std::array<uint8_t, MaxFlushedKept> Flushed{};

    int FlushedKept() const {
        return FlushedCount < MaxFlushedKept ? FlushedCount : MaxFlushedKept;
    }
    bool operator==(const LinkExchange&) const = default;
};
