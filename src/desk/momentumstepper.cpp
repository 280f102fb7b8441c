// SPDX-License-Identifier: GPL-3.0-or-later
#include "momentumstepper.h"

namespace {

// Times are per 14 steps: a time of t tenths is t × 100 fourteenths of a millisecond a step.
constexpr int64_t FourteenthsPerTenth = 100;
constexpr int64_t Fourteen = 14;

bool Braking(DriveState actual, DriveState target) {
    return actual.Direction != target.Direction || target.Step < actual.Step;
}

int64_t StepInterval(DriveState actual, DriveState target, MomentumTimes times) {
    const int32_t tenths = Braking(actual, target) ? times.BrakingTenths : times.AccelerationTenths;
    return tenths > 0 ? tenths * FourteenthsPerTenth : 0;
}

// One step towards the target; a loco braked to 0 for a turn turns in the same change.
DriveState OneStep(DriveState actual, DriveState target) {
    if (actual.Direction != target.Direction) {
        if (actual.Step > 0) --actual.Step;
        if (actual.Step == 0) actual.Direction = target.Direction;
    } else if (target.Step > actual.Step) {
        ++actual.Step;
    } else if (target.Step < actual.Step) {
        --actual.Step;
    }
    return actual;
}

}  // namespace

DriveState MomentumStepper::Resolve(DriveState actual, DriveState target, MomentumTimes times) {
    // Each pass either reaches the target, takes a move that has no time, or stops at a move
    // that does; at most three moves (brake, turn, accelerate) are ever taken here.
    while (!(actual == target)) {
        if (actual.Direction != target.Direction && actual.Step == 0) {
            actual.Direction = target.Direction;
            continue;
        }
        if (StepInterval(actual, target, times) > 0) break;
        actual.Step = actual.Direction != target.Direction ? 0 : target.Step;
    }
    return actual;
}

DriveState MomentumStepper::Aim(DriveState actual, DriveState target, MomentumTimes times,
                                uint32_t now) {
    target_ = target;
    // A loco at rest starts its walk now; one already walking keeps its cadence.
    if (!walking_) {
        anchor_ = now;
        fraction_ = 0;
    }
    const DriveState next = Resolve(actual, target_, times);
    // A turn at standstill is a change of its own; the acceleration after it starts then.
    if (next.Direction != actual.Direction) {
        anchor_ = now;
        fraction_ = 0;
    }
    walking_ = !(next == target_);
    return next;
}

DriveState MomentumStepper::Advance(DriveState actual, MomentumTimes times, uint32_t now) {
    if (!walking_ || actual == target_) {
        walking_ = false;
        return actual;
    }
    const int64_t interval = StepInterval(actual, target_, times);
    // A time set to 0 while walking (the definitions were edited) ends the walk at once.
    if (interval == 0) {
        const DriveState next = Resolve(actual, target_, times);
        walking_ = !(next == target_);
        return next;
    }
    const int64_t elapsed = ElapsedFourteenths(now);
    if (elapsed < interval) return actual;

    DriveState next = OneStep(actual, target_);
    if (elapsed - interval >= interval) {
        // More than one step behind: the backlog is dropped, the next step comes a full
        // interval from now.
        anchor_ = now;
        fraction_ = 0;
    } else {
        const int64_t total = fraction_ + interval;
        anchor_ += static_cast<uint32_t>(total / Fourteen);
        fraction_ = total % Fourteen;
    }
    // After a turn the acceleration may have no time: the rest happens in the same change.
    next = Resolve(next, target_, times);
    walking_ = !(next == target_);
    return next;
}

void MomentumStepper::Settle(DriveState state) {
    target_ = state;
    walking_ = false;
}

MomentumStepper::Trend MomentumStepper::TrendOf(DriveState actual) const {
    if (actual == target_) return Trend::Steady;
    return Braking(actual, target_) ? Trend::Braking : Trend::Accelerating;
}

int64_t MomentumStepper::ElapsedFourteenths(uint32_t now) const {
    // Unsigned difference: right across the wrap of the tick counter.
    return static_cast<int64_t>(now - anchor_) * Fourteen - fraction_;
}
