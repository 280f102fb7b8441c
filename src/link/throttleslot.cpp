// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttleslot.h"

LocoState ThrottleSlot::State() const {
    LocoState state;
    state.Address = Occupied() ? Address : LocoState::NoLoco;
    state.Speed = SpeedStep;
    state.Direction = Direction;
    state.Functions = Headlight == 1 ? LocoState::LightFunction : 0;
    return state;
}
