// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The program's millisecond tick counter: 32 bits, unsigned, wrapping after about 49.7 days.
// Every wait of the program goes through Pause, so tests can run on a clock whose waits
// advance time at once instead of sleeping.
class TickClock {
public:
    virtual ~TickClock() = default;

    virtual uint32_t Ticks() = 0;

    // Blocks the calling thread for at least ms milliseconds. Handles no events meanwhile.
    virtual void Pause(uint32_t ms) = 0;
};

// True when `now` is no longer below `due`, also across the wrap of the counter.
inline bool TickReached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }
