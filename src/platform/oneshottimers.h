// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// One-shot timers with numeric ids, as the desk uses them: arming an id that is still pending
// replaces it; a timer fires once and is then gone.
class OneShotTimers {
public:
    virtual ~OneShotTimers() = default;

    virtual void Arm(int id, uint32_t ms) = 0;
    virtual void Cancel(int id) = 0;
};
