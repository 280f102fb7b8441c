// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "joystickread.h"

// Two joysticks whose positions and read results the test sets.
struct FakeJoysticks : JoystickRead {
    int ReadJoystick(int id, JoystickPosition& read) override {
        if (id < 0 || id > 1) return JoystickResult::BadJoystickId;
        ++reads;
        if (result[id] == JoystickResult::Read) read = position[id];
        return result[id];
    }

    std::array<int, 2> result{JoystickResult::Read, JoystickResult::Read};
    std::array<JoystickPosition, 2> position{};
    int reads = 0;
};
