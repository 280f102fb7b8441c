// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelmomentum.h"

#include "movenadoc.h"
#include "throttleslot.h"
#include "tickclock.h"

static_assert(PanelMomentum::PanelCount == CMovenaDoc::SlotCount);

PanelMomentum::PanelMomentum(CMovenaDoc& doc, TickClock& clock) : doc_(doc), clock_(clock) {}

DriveState PanelMomentum::Target(int panel) const {
    if (!ValidPanel(panel)) return {};
    return momentum_[panel].Walking() ? momentum_[panel].Target() : Actual(panel);
}

MomentumStepper::Trend PanelMomentum::Trend(int panel) const {
    if (!ValidPanel(panel) || !momentum_[panel].Walking()) return MomentumStepper::Trend::Steady;
    return momentum_[panel].TrendOf(Actual(panel));
}

bool PanelMomentum::Steer(int panel, DriveState target) {
    const DriveState before = Actual(panel);
    const DriveState next = momentum_[panel].Aim(before, target, TimesOf(panel), clock_.Ticks());
    Take(panel, next);
    // Reached at once: sent as every change always was, also when nothing changed.
    return next == target || !(next == before);
}

void PanelMomentum::Halt(int panel) {
    ForgetFine(panel);
    Settle(panel, {0, Target(panel).Direction});
}

void PanelMomentum::Settle(int panel, DriveState state) {
    Take(panel, state);
    momentum_[panel].Settle(state);
}

bool PanelMomentum::Advance(int panel) {
    MomentumStepper& stepper = momentum_[panel];
    if (!stepper.Walking()) return false;
    const DriveState before = Actual(panel);
    // An emptied panel drives nothing any more: its walk ends where it stands.
    if (!doc_.Slots[panel].Occupied()) {
        stepper.Settle(before);
        return false;
    }
    const DriveState next = stepper.Advance(before, TimesOf(panel), clock_.Ticks());
    if (next == before) return false;
    Take(panel, next);
    return true;
}

DriveState PanelMomentum::Actual(int panel) const {
    const ThrottleSlot& slot = doc_.Slots[panel];
    return {slot.SpeedStep, slot.Direction};
}

void PanelMomentum::Take(int panel, DriveState state) {
    ThrottleSlot& slot = doc_.Slots[panel];
    slot.SpeedStep = state.Step;
    slot.Direction = state.Direction;
    slot.FineSpeed = static_cast<uint8_t>(FineSpeedAt(panel, state.Step));
}

int PanelMomentum::FineSpeedAt(int panel, int step) const {
    const int fine = ValidPanel(panel) ? fine_[panel] : NoFineSpeed;
    return fine != NoFineSpeed && StepOfFineSpeed(fine) == step ? fine : step * FineSpeedPerStep;
}

void PanelMomentum::AimFine(int panel, int speed) {
    if (ValidPanel(panel)) fine_[panel] = speed;
}

void PanelMomentum::ForgetFine(int panel) {
    if (ValidPanel(panel)) fine_[panel] = NoFineSpeed;
}

void PanelMomentum::ResetFine() {
    fine_.fill(NoFineSpeed);
    for (ThrottleSlot& slot : doc_.Slots) {
        slot.FineSpeed = static_cast<uint8_t>(slot.SpeedStep * FineSpeedPerStep);
    }
}

MomentumTimes PanelMomentum::TimesOf(int panel) const {
    const ThrottleSlot& slot = doc_.Slots[panel];
    if (!slot.Occupied()) return {};
    const LocoDefinition& loco = doc_.Definition(slot.Address);
    return {loco.Acceleration, loco.Braking};
}
