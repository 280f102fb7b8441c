// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameportinput.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "joystickread.h"
#include "profile.h"

namespace {
constexpr const char* GameportSection = "Gameport";
constexpr const char* UpperEndKeyFormat = "OT_%d";
constexpr const char* LowerEndKeyFormat = "UT_%d";

constexpr int Centred = 1;
constexpr int MaxStep = 14;
// The first three sixteenths of the travel are a dead band that reads stop.
constexpr int DeadBand = 2;
// One sixteenth of the scale per step.
constexpr double Sixteenth = 0.0625;

// Axes 0 and 1 are joystick A's X and Y, axes 2 and 3 joystick B's.
int JoystickOfAxis(int axis) { return axis / 2; }
bool IsXAxis(int axis) { return axis % 2 == 0; }
// In end-to-end mode each axis takes its direction from one button of its joystick.
unsigned DirectionButton(int axis) { return IsXAxis(axis) ? JoystickButton1 : JoystickButton2; }

std::string KeyName(const char* format, int axis) {
    char key[16];
    std::snprintf(key, sizeof key, format, axis + 1);
    return key;
}
}  // namespace

CGameportInput::CGameportInput(JoystickRead& joysticks) : joysticks_(joysticks) {
    upperEnd_.fill(DefaultUpperEnd);
    lowerEnd_.fill(DefaultLowerEnd);
    stepReading_.fill(0);
    directionReading_.fill(1);
}

void CGameportInput::LoadCalibration() {
    auto read = [this](const char* keyFormat, int axis, int defaultValue) {
        if (profile_ == nullptr) return defaultValue;
        return profile_->GetProfileInt(GameportSection, KeyName(keyFormat, axis), defaultValue);
    };
    for (int axis = 0; axis < AxisCount; ++axis) {
        upperEnd_[axis] = read(UpperEndKeyFormat, axis, DefaultUpperEnd);
        lowerEnd_[axis] = read(LowerEndKeyFormat, axis, DefaultLowerEnd);
    }
}

void CGameportInput::Poll(int centred) {
    int resultA = 0;
    int resultB = 0;
    Poll(centred, resultA, resultB);
}

void CGameportInput::Poll(int centred, int& resultA, int& resultB) {
    int* results[] = {&resultA, &resultB};
    for (int joystick = 0; joystick < 2; ++joystick) {
        JoystickPosition position;
        *results[joystick] = joysticks_.ReadJoystick(joystick, position);
        joystickRead_[joystick] = *results[joystick] == JoystickResult::Read;
        if (!joystickRead_[joystick]) continue;
        // Halved right after the read: all positions and calibrations live on 0..32767.
        ComputeStep(2 * joystick, position.X >> 1, position.Buttons, centred);
        ComputeStep(2 * joystick + 1, position.Y >> 1, position.Buttons, centred);
    }
}

void CGameportInput::ComputeStep(int axis, int position, unsigned buttons, int centred) {
    // Hand-edited calibrations may lie anywhere in 32 bits; their differences need 64.
    const int64_t range = int64_t{upperEnd_[axis]} - lowerEnd_[axis];
    const int64_t half = range / 2;
    const int64_t rel = int64_t{position} - lowerEnd_[axis];

    int direction;
    int64_t magnitude;
    int64_t scale;
    if (centred == Centred) {
        const int64_t fromMiddle = rel - half;
        direction = fromMiddle >= 0 ? 1 : 0;
        magnitude = std::abs(fromMiddle);
        scale = half;
    } else {
        direction = (buttons & DirectionButton(axis)) != 0 ? 1 : 0;
        magnitude = rel;
        scale = range;
    }

    // A calibration without travel gives no speed: such an axis reads stop.
    int step = 0;
    if (scale != 0) {
        const double sixteenths =
            std::trunc(static_cast<double>(magnitude) / (static_cast<double>(scale) * Sixteenth)) -
            DeadBand;
        step = sixteenths < 0 ? 0 : sixteenths > MaxStep ? MaxStep : static_cast<int>(sixteenths);
    }
    stepReading_[axis] = step;
    directionReading_[axis] = direction;
}

bool CGameportInput::ReadAxis(int axis, int& position) {
    JoystickPosition read;
    if (joysticks_.ReadJoystick(JoystickOfAxis(axis), read) != JoystickResult::Read) return false;
    position = (IsXAxis(axis) ? read.X : read.Y) >> 1;
    return true;
}

void CGameportInput::SetUpperEnd(int axis) {
    if (axis < 0 || axis >= AxisCount) return;
    ReadAxis(axis, upperEnd_[axis]);
    StoreEnd(axis, UpperEndKeyFormat, upperEnd_);
}

void CGameportInput::SetLowerEnd(int axis) {
    if (axis < 0 || axis >= AxisCount) return;
    ReadAxis(axis, lowerEnd_[axis]);
    StoreEnd(axis, LowerEndKeyFormat, lowerEnd_);
}

void CGameportInput::StoreEnd(int axis, const char* keyFormat,
                              const std::array<int, AxisCount>& ends) {
    if (profile_ != nullptr) {
        profile_->WriteProfileInt(GameportSection, KeyName(keyFormat, axis), ends[axis]);
    }
}
