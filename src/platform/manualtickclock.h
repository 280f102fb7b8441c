// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tickclock.h"

// A clock for tests: time stands still until a Pause or Advance moves it, so waits end at once
// and every timing is exact.
class ManualTickClock : public TickClock {
public:
    explicit ManualTickClock(uint32_t start = 1000) : now_(start) {}

    uint32_t Ticks() override { return now_; }
    void Pause(uint32_t ms) override { now_ += ms; }
    void Advance(uint32_t ms) { now_ += ms; }
    void Set(uint32_t now) { now_ = now; }

private:
    uint32_t now_;
};
