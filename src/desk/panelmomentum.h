// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>

#include "momentumstepper.h"
#include "movenadoc.h"

class TickClock;

// The momentum of every panel's loco. The slot holds the actual state, what goes on the wire;
// this keeps each panel's target and walks the slot's step towards it with the times of the
// loco the slot drives (its acceleration and braking in the roster). It only writes the slots:
// the desk carries each change to the wire and to the panels.
class PanelMomentum {
public:
    static constexpr int PanelCount = 8;

    PanelMomentum(CMovenaDoc& doc, TickClock& clock);

    // The target: what the slider shows. Without a walk it is the slot's own state.
    DriveState Target(int panel) const;
    // Whether the panel's loco is still speeding up or braking towards its target.
    MomentumStepper::Trend Trend(int panel) const;
    bool Walking(int panel) const { return momentum_[panel].Walking(); }

    // Sets the target and takes what the momentum lets happen at once. True when that is to be
    // sent now: the target reached at once, or a walk whose first change is already due.
    bool Steer(int panel, DriveState target);
    // Step 0 at once and no walk, direction kept; the slot is not sent.
    void Halt(int panel);
    // The slot takes state at once and any walk ends there (a new loco in the panel).
    void Settle(int panel, DriveState state);
    // The step of the panel's walk that is due by now, if any, taken into the slot. True when
    // the slot changed and is to be sent.
    bool Advance(int panel);

    // On a family with 126 speeds the slot's fine speed follows its step (step × 9), except
    // where a remote throttle or the station asked for a speed between two steps: the slot
    // takes that speed once its step is the one the speed rounds up to.
    static constexpr int FineSpeedPerStep = CMovenaDoc::FineSpeedPerStep;
    static int StepOfFineSpeed(int speed) { return (speed + FineSpeedPerStep - 1) / FineSpeedPerStep; }
    void AimFine(int panel, int speed);
    // The fine speed the slot takes at the step: the one asked for where it rounds up to the
    // step, else step × 9.
    int FineSpeedAt(int panel, int step) const;
    void ForgetFine(int panel);
    // Every slot's fine speed back to its step × 9 (a new family).
    void ResetFine();

private:
    static bool ValidPanel(int panel) { return panel >= 0 && panel < PanelCount; }
    DriveState Actual(int panel) const;
    void Take(int panel, DriveState state);
    MomentumTimes TimesOf(int panel) const;

    CMovenaDoc& doc_;
    TickClock& clock_;
    std::array<MomentumStepper, PanelCount> momentum_{};
    static constexpr int NoFineSpeed = -1;
    std::array<int, PanelCount> fine_ = {NoFineSpeed, NoFineSpeed, NoFineSpeed, NoFineSpeed,
                                         NoFineSpeed, NoFineSpeed, NoFineSpeed, NoFineSpeed};
};
