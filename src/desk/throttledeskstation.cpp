// SPDX-License-Identifier: GPL-3.0-or-later
// The desk's side of what differs between station families: the speed range, functions
// beyond the light, track power, and the station's own word on a loco.
#include <algorithm>

#include "deskpanels.h"
#include "desklistener.h"
#include "movenadoc.h"
#include "throttledesk.h"

namespace {
// The desk's step in a range of 126: step 14 is 126.
constexpr int FineSpeedPerStep = CMovenaDoc::FineSpeedPerStep;

// The step a speed of 0..126 shows as: rounded up, so a loco that moves never shows step 0.
int StepOfFineSpeed(int speed) { return (speed + FineSpeedPerStep - 1) / FineSpeedPerStep; }
}  // namespace

void CThrottleDesk::UseStationRange(int topSpeed, int highestFunction, bool switchesPower) {
    topSpeed_ = topSpeed > MaxSpeedStep ? topSpeed : MaxSpeedStep;
    highestFunction_ = std::clamp(highestFunction, 0, 31);
    switchesPower_ = switchesPower;
    power_ = TrackPower::Unknown;
    for (ThrottleSlot& slot : doc_.Slots) slot.FineSpeed = slot.SpeedStep * FineSpeedPerStep;
    fineTarget_.fill(NoFineTarget);
}

void CThrottleDesk::TakeStep(int panel, int step) {
    ThrottleSlot& slot = doc_.Slots[panel];
    slot.SpeedStep = static_cast<uint8_t>(step);
    const int fine = fineTarget_[panel];
    slot.FineSpeed = static_cast<uint8_t>(
        fine != NoFineTarget && StepOfFineSpeed(fine) == step ? fine : step * FineSpeedPerStep);
}

void CThrottleDesk::ForgetFineSpeed(int panel) { fineTarget_[panel] = NoFineTarget; }

int CThrottleDesk::TargetSpeed(int panel) const {
    if (!ValidPanel(panel)) return 0;
    const int step = Target(panel).Step;
    if (topSpeed_ <= MaxSpeedStep) return step;
    const int fine = fineTarget_[panel];
    return fine != NoFineTarget && StepOfFineSpeed(fine) == step ? fine : step * FineSpeedPerStep;
}

int32_t CThrottleDesk::SpeedKmh(int panel) const {
    return topSpeed_ > MaxSpeedStep ? doc_.FineSpeedKmh(panel) : doc_.SpeedKmh(panel);
}

int CThrottleDesk::Speed(int panel) const {
    if (!ValidPanel(panel)) return 0;
    const ThrottleSlot& slot = doc_.Slots[panel];
    return topSpeed_ > MaxSpeedStep ? slot.FineSpeed : slot.SpeedStep;
}

void CThrottleDesk::SetSpeed(int panel, int speed) {
    if (!ValidPanel(panel)) return;
    if (topSpeed_ <= MaxSpeedStep) {
        SetSpeedStep(panel, speed);
        return;
    }
    const int fine = std::clamp(speed, 0, topSpeed_);
    const uint8_t step = LimitStep(StepOfFineSpeed(fine));
    panels_.MoveSlider(panel, MaxSpeedStep - step);
    fineTarget_[panel] = fine;
    if (Steer(panel, {step, Target(panel).Direction})) {
        SendLocoCommand(panel, true);
    } else {
        panels_.RedrawSpeedDisplay(panel);
    }
}

bool CThrottleDesk::Function(int panel, int function) const {
    if (!ValidPanel(panel) || function < 0 || function > 31) return false;
    const ThrottleSlot& slot = doc_.Slots[panel];
    if (function == 0) return slot.Headlight == 1;
    return (slot.Functions >> function & 1u) != 0;
}

bool CThrottleDesk::SetFunction(int panel, int function, bool on) {
    if (!ValidPanel(panel) || function < 0 || function > highestFunction_) return false;
    ThrottleSlot& slot = doc_.Slots[panel];
    if (!slot.Occupied()) return false;
    if (function == 0) {
        slot.Headlight = on ? 1 : 0;
    } else if (on) {
        slot.Functions |= 1u << function;
    } else {
        slot.Functions &= ~(1u << function);
    }
    SendLocoCommand(panel, true);
    return true;
}

void CThrottleDesk::ApplyStationState(const LocoState& state) {
    if (!state.Occupied() || state.Address > 255) return;
    const int panel = PanelDriving(state.Address, -1);
    if (panel < 0) return;
    ThrottleSlot& slot = doc_.Slots[panel];
    const int fine = std::clamp(state.Speed, 0, topSpeed_);
    const uint8_t step =
        LimitStep(topSpeed_ > MaxSpeedStep ? StepOfFineSpeed(fine) : fine);
    fineTarget_[panel] = topSpeed_ > MaxSpeedStep ? fine : NoFineTarget;
    TakeStep(panel, step);
    slot.Direction = state.Direction == 1 ? 1 : 0;
    slot.Headlight = state.Light() ? 1 : 0;
    slot.Functions = state.Functions & ~LocoState::LightFunction;
    // Where the station's loco is now is where the panel stands: no walk goes on from the
    // desk's own target, and nothing is sent back.
    momentum_[panel].Settle({step, slot.Direction});
    panels_.MoveSlider(panel, MaxSpeedStep - step);
    panels_.RedrawSpeedDisplay(panel);
    ReportPanel(panel);
}

void CThrottleDesk::StationRebooted() {
    power_ = TrackPower::Off;
    for (int k = 0; k < PanelCount; ++k) {
        if (!doc_.Slots[k].Occupied()) continue;
        Halt(k);
        // A lever or card channel that still stands at speed would start the loco again as
        // soon as power is back: it drives again once it has been at 0, as after stop all.
        if (ControllerDrives(k)) heldAtZero_[k] = true;
        panels_.MoveSlider(k, MaxSpeedStep);
        SendLocoCommand(k, true);
    }
    for (DeskListener* listener : listeners_) listener->PowerChanged();
}

void CThrottleDesk::ApplyStationPower(TrackPower power) {
    if (power == power_) return;
    power_ = power;
    for (DeskListener* listener : listeners_) listener->PowerChanged();
}

void CThrottleDesk::SetTrackPower(bool on) {
    if (!switchesPower_) return;
    sender_->SetTrackPower(on);
}
