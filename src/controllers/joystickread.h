// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// One joystick as the gameport throttles read it: two axes on the scale 0..65535 and the states
// of its first two buttons.
struct JoystickPosition {
    uint16_t X = 0;
    uint16_t Y = 0;
    unsigned Buttons = 0;  // JoystickButton1 | JoystickButton2
};

inline constexpr unsigned JoystickButton1 = 1;
inline constexpr unsigned JoystickButton2 = 2;

// Result codes of a joystick read; the gameport monitor shows a text for each failure.
namespace JoystickResult {
inline constexpr int Read = 0;
inline constexpr int NoDriver = 6;
inline constexpr int BadJoystickId = 165;
inline constexpr int Unplugged = 167;
}  // namespace JoystickResult

// Reads joystick 0 or 1; the position is valid only when the result is JoystickResult::Read.
class JoystickRead {
public:
    virtual ~JoystickRead() = default;
    virtual int ReadJoystick(int id, JoystickPosition& position) = 0;
};
