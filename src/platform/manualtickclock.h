// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tickclock.h"

// A clock for tests: time stands still until a Pause or Advance moves it, so waits end at once
// and every timing is exact. Its moments move with its ticks, a whole millisecond at a time.
class ManualTickClock : public TickClock {
public:
    explicit ManualTickClock(uint32_t start = 1000) : now_(start) {}

    uint32_t Ticks() override { return now_; }
    void Pause(uint32_t ms) override { Advance(ms); }
    Moment Now() override { return Moment(std::chrono::milliseconds(elapsed_)); }
    void PauseUntil(Moment due) override {
        const auto left = due - Now();
        if (left.count() <= 0) return;
        // Whole ticks, rounded up: the wait never ends before its due time.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left);
        Advance(static_cast<uint32_t>(ms.count()));
    }
    void Advance(uint32_t ms) {
        now_ += ms;
        elapsed_ += ms;
    }
    // Sets the tick (to test its wrap); moments go on from where they were.
    void Set(uint32_t now) { now_ = now; }

private:
    uint32_t now_;
    // Milliseconds advanced since the start: the moments never wrap.
    int64_t elapsed_ = 0;
};
