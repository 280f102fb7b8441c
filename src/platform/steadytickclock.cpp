// SPDX-License-Identifier: GPL-3.0-or-later
#include "steadytickclock.h"

#include <time.h>

#include <cerrno>
#include <chrono>

uint32_t SteadyTickClock::Ticks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SteadyTickClock::Pause(uint32_t ms) {
    // To an absolute deadline on the clock the ticks come from: at least the given time, which
    // every caller relies on, and a signal that wakes the sleep does not stretch it.
    timespec due{};
    ::clock_gettime(CLOCK_MONOTONIC, &due);
    due.tv_sec += static_cast<time_t>(ms / 1000);
    due.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (due.tv_nsec >= 1000000000L) {
        due.tv_nsec -= 1000000000L;
        ++due.tv_sec;
    }
    while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &due, nullptr) == EINTR) {
    }
}
