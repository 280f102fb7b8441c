// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <span>

struct ThrottleSlot;

// Which occupied slot the desk refreshes next. The station forgets a loco it has not heard of
// for a while, so every occupied slot goes out again once the interval has passed since it
// last went out; the desk sends at most one refresh per poll and asks this which one.
class RefreshSchedule {
public:
    static constexpr int32_t DefaultIntervalMs = 2000;

    // An interval of 0 or less (or a word, which reads as 0) would refresh back to back and
    // flood the line: such a value takes the default.
    void SetInterval(int32_t intervalMs);
    int32_t Interval() const { return intervalMs_; }
    // The last-sent tick that makes a slot due at the next poll.
    uint32_t DueNow(uint32_t now) const { return now - static_cast<uint32_t>(intervalMs_); }

    // The due occupied slot that has waited longest, the lowest of equals; -1 when none is due.
    // lastSend holds each slot's tick of its last send.
    int Next(std::span<const ThrottleSlot> slots, std::span<const uint32_t> lastSend,
             uint32_t now) const;

private:
    int32_t intervalMs_ = DefaultIntervalMs;
};
