// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "handcontrollers.h"

class JoystickRead;
class Profile;

// The gameport throttles: two joysticks, A and B, whose X and Y axes are throttles 0 to 3.
// Keeps each axis's calibration (the positions of its two ends, on the halved scale 0..32767)
// and turns each position into a speed step and a direction.
class CGameportInput : public GameportThrottles {
public:
    static constexpr int DefaultUpperEnd = 32000;
    static constexpr int DefaultLowerEnd = 0;

    explicit CGameportInput(JoystickRead& joysticks);

    // Where the calibration is read from and written to; without one the defaults apply and
    // nothing is written.
    void UseProfile(Profile* profile) { profile_ = profile; }

    void LoadCalibration() override;
    void Poll(int centred) override;
    // Reads A, then B; the readings of a joystick that could not be read stay as they were.
    void Poll(int centred, int& resultA, int& resultB);
    // Take the axis's current position as its upper or lower end and store it in the profile
    // at once; without a read the old value is stored.
    void SetUpperEnd(int axis);
    void SetLowerEnd(int axis);
    // position on the halved scale; centred 1 = centred mode, anything else end-to-end.
    void ComputeStep(int axis, int position, unsigned buttons, int centred);

    int StepReading(int axis) const override { return stepReading_[axis]; }
    int DirectionReading(int axis) const override { return directionReading_[axis]; }
    bool AxisReadable(int axis) const override { return joystickRead_[axis / 2]; }
    int UpperEnd(int axis) const { return upperEnd_[axis]; }
    int LowerEnd(int axis) const { return lowerEnd_[axis]; }

private:
    // The halved position of the axis, or false when its joystick cannot be read.
    bool ReadAxis(int axis, int& position);
    void StoreEnd(int axis, const char* keyFormat, const std::array<int, AxisCount>& ends);

    JoystickRead& joysticks_;
    Profile* profile_ = nullptr;
    std::array<int, AxisCount> upperEnd_;
    std::array<int, AxisCount> lowerEnd_;
    std::array<int, AxisCount> stepReading_;
    std::array<int, AxisCount> directionReading_;
    // Joysticks A and B answered the last poll.
    std::array<bool, 2> joystickRead_{};
};
