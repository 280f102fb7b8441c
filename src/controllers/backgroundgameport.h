// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "handcontrollers.h"

// The gameport as the desk polls it, with the joystick reads moved to a thread of its own, so
// the window never waits for a joystick. Each Poll of the desk hands out the readings of the
// newest read and asks for the next one, in the centring mode it names: the joysticks are read
// at the desk's rate and only while the desk polls them, one poll behind. The rules that turn
// the readings into speed steps stay where they were: the gameport object computes the steps
// on this thread with its calibration, and the desk applies them.
class BackgroundGameport : public GameportThrottles {
public:
    explicit BackgroundGameport(GameportThrottles& gameport);
    ~BackgroundGameport() override;
    BackgroundGameport(const BackgroundGameport&) = delete;
    BackgroundGameport& operator=(const BackgroundGameport&) = delete;

    // Waits for a read under way, then loads. Readings taken before, with the old calibration
    // or centring, are dropped: until a read asked for afterwards is in, no axis is readable.
    void LoadCalibration() override;
    void Poll(int centred) override;
    int StepReading(int axis) const override { return Valid(axis) ? step_[axis] : 0; }
    int DirectionReading(int axis) const override { return Valid(axis) ? direction_[axis] : 1; }
    bool AxisReadable(int axis) const override { return Valid(axis) && readable_[axis]; }
    uint64_t PollsAsked() const override { return asked_; }
    uint64_t PollShown() const override { return shown_; }

    // While held, no read runs; Hold returns once the one under way has ended. For the gameport
    // monitor, which reads the joysticks itself.
    void Hold();
    void Resume();

private:
    static bool Valid(int axis) { return axis >= 0 && axis < AxisCount; }
    void Run();

    GameportThrottles& gameport_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    // The newest Poll not yet read (0: none), and its centring mode.
    uint64_t wanted_ = 0;
    int wantedCentred_ = 0;
    bool reading_ = false;
    bool held_ = false;
    bool ending_ = false;
    // The newest read's readings, published by the reading thread, with the Poll it answered.
    uint64_t newPoll_ = 0;
    std::array<int, AxisCount> newStep_{};
    std::array<int, AxisCount> newDirection_{};
    std::array<bool, AxisCount> newReadable_{};
    // What the desk reads, copied at its Poll on its own thread.
    uint64_t asked_ = 0;
    uint64_t shown_ = 0;
    std::array<int, AxisCount> step_{};
    std::array<int, AxisCount> direction_{};
    std::array<bool, AxisCount> readable_{};
    std::thread thread_;
};
