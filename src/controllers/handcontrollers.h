// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The hand controllers as the desk sees them: objects that are polled on the desk's timer and
// then hold one reading per axis or channel.

class GameportThrottles {
public:
    static constexpr int AxisCount = 4;
    virtual ~GameportThrottles() = default;

    virtual void LoadCalibration() = 0;
    // Refreshes the readings; an axis whose joystick cannot be read keeps its last reading.
    virtual void Poll(int centred) = 0;
    virtual int StepReading(int axis) const = 0;       // 0..14
    virtual int DirectionReading(int axis) const = 0;  // 1 = forward
    // The axis's joystick answered the last poll; a missing joystick drives nothing.
    virtual bool AxisReadable(int axis) const = 0;
    // Read on a thread of its own, a Poll asks for a read and hands out the readings of one
    // asked for earlier: the number of Polls so far, and the number of the Poll whose read the
    // readings come from. Read in place, the readings are always the newest Poll's.
    virtual uint64_t PollsAsked() const { return 0; }
    virtual uint64_t PollShown() const { return 0; }
};

class IoCardThrottles {
public:
    static constexpr int ChannelCount = 8;
    virtual ~IoCardThrottles() = default;

    virtual void LoadSettings() = 0;
    // 1 when all eight channels were read and refreshed, 0 when one failed.
    virtual int Poll() = 0;
    virtual int StepReading(int channel) const = 0;       // 0..14
    virtual int DirectionReading(int channel) const = 0;  // 1 = forward
    virtual int LightReading(int channel) const = 0;      // 1 = on
};
