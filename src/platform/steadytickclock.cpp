// SPDX-License-Identifier: GPL-3.0-or-later
#include "steadytickclock.h"

#include <time.h>

#include <cerrno>

uint32_t SteadyTickClock::Ticks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SteadyTickClock::Pause(uint32_t ms) { PauseUntil(Now() + std::chrono::milliseconds(ms)); }

TickClock::Moment SteadyTickClock::Now() { return std::chrono::steady_clock::now(); }

void SteadyTickClock::PauseUntil(Moment due) {
    // To an absolute deadline on the monotonic clock, which the steady clock reads: at least
    // the given time, which every caller relies on, and a signal that wakes the sleep does not
    // stretch it.
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
    if (since.count() <= 0) return;
    timespec at{};
    at.tv_sec = static_cast<time_t>(since.count() / 1000000000);
    at.tv_nsec = static_cast<long>(since.count() % 1000000000);
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}
