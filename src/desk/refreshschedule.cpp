// SPDX-License-Identifier: GPL-3.0-or-later
#include "refreshschedule.h"

#include <cstddef>

#include "throttleslot.h"

void RefreshSchedule::SetInterval(int32_t intervalMs) {
    intervalMs_ = intervalMs > 0 ? intervalMs : DefaultIntervalMs;
}

int RefreshSchedule::Next(std::span<const ThrottleSlot> slots, std::span<const uint32_t> lastSend,
                          uint32_t now) const {
    int due = -1;
    uint32_t longest = 0;
    for (std::size_t k = 0; k < slots.size() && k < lastSend.size(); ++k) {
        if (!slots[k].Occupied()) continue;
        // Elapsed time, not a deadline: a deadline just below the wrap of the tick counter would
        // otherwise hold the refresh back for the 49 days until the counter comes round again.
        const uint32_t elapsed = now - lastSend[k];
        if (static_cast<int64_t>(elapsed) <= static_cast<int64_t>(intervalMs_)) continue;
        // When more slots are due than the polls can serve (a short interval), the lowest due
        // slot first would starve every slot above it.
        if (due < 0 || elapsed > longest) {
            due = static_cast<int>(k);
            longest = elapsed;
        }
    }
    return due;
}
