// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// One line of the simulator's log: "<ms since start, 3 decimals> RX|TX <hex byte>", with
// " GAP<10ms" after a received byte that followed the one before it too closely.
// Other programs' tests parse these lines, so the format is fixed.
struct TrafficRecord {
    // The desk leaves at least this much before every byte it sends.
    static constexpr int64_t MinimumGapUs = 10'000;

    enum class Direction { Received, Sent };

    int64_t TimeUs = 0;
    Direction Way = Direction::Received;
    uint8_t Byte = 0;
    bool ShortGap = false;

    // The line without its line break.
    std::string Format() const;
};
