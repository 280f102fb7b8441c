// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// Speed step and direction of a loco: what the operator asks for (the target), or what the
// loco is sent (the actual state).
struct DriveState {
    uint8_t Step = 0;   // 0 = stop, 14 = full speed
    int Direction = 1;  // 1 = forward

    bool operator==(const DriveState&) const = default;
};

// A loco's momentum: the time from step 0 to step 14 when accelerating, and from 14 to 0 when
// braking, in tenths of a second. 0 moves at once.
struct MomentumTimes {
    static constexpr int32_t MaxTenths = 600;

    int32_t AccelerationTenths = 0;
    int32_t BrakingTenths = 0;

    bool operator==(const MomentumTimes&) const = default;
};

// Walks one panel's actual state towards its target, one speed step each (time / 14), as a
// heavy train gathers speed and runs out. A change of direction at speed brakes to 0 with the
// braking time, turns, and accelerates the other way. Window-free: the owner feeds it the
// time and carries each new actual state to the wire.
//
// At most one step is taken per Advance: every step reaches the wire, and a tick that comes
// late (a busy machine, a modal loop) never makes the loco leap. Small lateness is made up on
// the following ticks, so the times hold; a backlog of more than one step is dropped.
class MomentumStepper {
public:
    enum class Trend { Steady, Accelerating, Braking };

    // A new target. Returns the actual state to take at once: the target itself for moves
    // the times do not stretch (no momentum, a turn at standstill), else actual unchanged.
    DriveState Aim(DriveState actual, DriveState target, MomentumTimes times, uint32_t now);
    // The actual state after the step due by now, if any; actual unchanged outside a walk.
    DriveState Advance(DriveState actual, MomentumTimes times, uint32_t now);
    // The walk ends where the loco stands: target and actual become state (stops that do not
    // wait, a new loco in the panel).
    void Settle(DriveState state);

    // A walk runs from Aim until the actual state meets the target or Settle ends it.
    bool Walking() const { return walking_; }
    const DriveState& Target() const { return target_; }
    // How the actual state is moving towards the target.
    Trend TrendOf(DriveState actual) const;

    // The actual state after every move the times let happen at once.
    static DriveState Resolve(DriveState actual, DriveState target, MomentumTimes times);

private:
    // Time since the last step in 1/14 ms, so that 14 steps take exactly the time set.
    int64_t ElapsedFourteenths(uint32_t now) const;

    DriveState target_;
    bool walking_ = false;
    // When the last step was taken: anchor_ ms and fraction_ / 14 ms.
    uint32_t anchor_ = 0;
    int64_t fraction_ = 0;
};
