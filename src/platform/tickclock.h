// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>

// The program's millisecond tick counter: 32 bits, unsigned, wrapping after about 49.7 days.
// Every wait of the program goes through Pause or PauseUntil, so tests can run on a clock whose
// waits advance time at once instead of sleeping.
class TickClock {
public:
    // A moment finer than the tick, on the system's steady clock: waits counted from an earlier
    // moment (the end of the last byte written) rather than from whenever the wait begins.
    using Moment = std::chrono::steady_clock::time_point;

    virtual ~TickClock() = default;

    virtual uint32_t Ticks() = 0;

    // Blocks the calling thread for at least ms milliseconds. Handles no events meanwhile.
    virtual void Pause(uint32_t ms) = 0;

    virtual Moment Now() = 0;
    // Blocks the calling thread until the clock has reached due (at once when it has).
    virtual void PauseUntil(Moment due) = 0;
};

// True when `now` is no longer below `due`, also across the wrap of the counter.
inline bool TickReached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }
