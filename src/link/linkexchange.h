// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// One exchange on the link as it went over the wire: what was flushed before the send, the
// bytes with the time between them, and what came back. A station that speaks in text lines
// has one row per line instead, either way, kept in Line. Fixed size, so a ring of them costs
// no allocation while the link runs.
struct LinkExchange {
    // The longest packet of the protocol.
    static constexpr int MaxSent = 8;
    // A programming answer is two bytes; more than this is kept as the first ones only.
    static constexpr int MaxAnswer = 8;
    // Stray bytes are counted in full, but only the first ones are kept for the record.
    static constexpr int MaxFlushedKept = 16;
    // A text line is kept whole up to this: a station's command buffer holds 64 bytes, its
    // banner is under 100. Longer diagnostics keep their start and their full length.
    static constexpr int MaxLine = 100;

    // What a row of a line-speaking station holds; None for an exchange of packets.
    enum class LineKind : uint8_t {
        None,
        Sent,        // a line to the station, as written
        Reply,       // <...> from the station: the text between the brackets
        Diagnostic,  // <* ... *>: the message inside
        Stray,       // text outside any frame
        Dropped,     // input too long to keep: its start
    };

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
    LineKind Line = LineKind::None;
    // The first LineCount bytes of the line are in LineText; LineLength is its full length
    // (of a dropped input, how much went).
    uint8_t LineCount = 0;
    uint16_t LineLength = 0;
    std::array<char, MaxLine> LineText{};

    int FlushedKept() const {
        return FlushedCount < MaxFlushedKept ? FlushedCount : MaxFlushedKept;
    }
    bool IsLine() const { return Line != LineKind::None; }
    bool operator==(const LinkExchange&) const = default;
};
