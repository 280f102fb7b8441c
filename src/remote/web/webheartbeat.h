// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The heartbeat of the JSON clients: the greeting announces how often a client must send
// something (a ping or any message), and the server takes a socket that has said nothing for
// twice that long as gone: it closes it and stops the locos only that client held.
namespace WebHeartbeat {

inline constexpr int AnnouncedMs = 13'500;
inline constexpr int SilenceLimitMs = 2 * AnnouncedMs;

}  // namespace WebHeartbeat
