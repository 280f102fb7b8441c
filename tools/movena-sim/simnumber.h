// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

// A number as a user writes it on the simulator's command line or control channel: decimal,
// or hexadecimal with 0x. Nothing else is accepted (no octal surprise for "010", no trailing
// garbage).
std::optional<long> ParseSimNumber(std::string_view text, long min, long max);
