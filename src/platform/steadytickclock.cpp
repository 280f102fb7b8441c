// SPDX-License-Identifier: GPL-3.0-or-later
#include "steadytickclock.h"

#include <chrono>
#include <thread>

uint32_t SteadyTickClock::Ticks() {
    const auto since = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SteadyTickClock::Pause(uint32_t ms) {
    // sleep_for sleeps at least the given time, which is what every caller relies on.
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
