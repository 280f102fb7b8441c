// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficrecord.h"

#include <cstdio>

std::string TrafficRecord::Format() const {
    char line[64];
    // Splits the microseconds into whole milliseconds and three decimals, so TimeUs 12345 with
    // received byte 0x0A prints "12.345 RX 0A".
    std::snprintf(line, sizeof line, "%lld.%03lld %s %02X%s", static_cast<long long>(TimeUs / 1000),
                  static_cast<long long>(TimeUs % 1000), Way == Direction::Received ? "RX" : "TX",
                  Byte, ShortGap ? " GAP<10ms" : "");
    return line;
}
