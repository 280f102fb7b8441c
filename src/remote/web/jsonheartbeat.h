// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// How often a JSON client must send something (any message; a ping will do). The greeting
// announces it; a socket silent for twice as long is taken as gone.
namespace JsonHeartbeat {

inline constexpr int IntervalMs = 13500;
inline constexpr int SilenceLimitMs = 2 * IntervalMs;

}  // namespace JsonHeartbeat
