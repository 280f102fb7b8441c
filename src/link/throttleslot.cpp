// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttleslot.h"

LocoState ThrottleSlot::State(int topSpeed) const {
    LocoState state;
    state.Address = Occupied() ? Address : LocoState::NoLoco;
    state.Speed = topSpeed > 14 ? FineSpeed : SpeedStep;
    state.Direction = Direction;
    state.Functions = (Functions & ~LocoState::LightFunction) |
                      (Headlight == 1 ? LocoState::LightFunction : 0);
    return state;
}
