// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tickclock.h"

// The real tick: milliseconds of the steady clock, cut to 32 bits. Pause sleeps instead of
// spinning, so a paced send costs no processor time while it waits.
class SteadyTickClock : public TickClock {
public:
    uint32_t Ticks() override;
    void Pause(uint32_t ms) override;
    Moment Now() override;
    void PauseUntil(Moment due) override;
};
