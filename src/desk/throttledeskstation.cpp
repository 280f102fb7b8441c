// SPDX-License-Identifier: GPL-3.0-or-later
// The desk's side of what differs between station families: the speed range, functions
// beyond the light, track power, and the station's own word on a loco.
#include <algorithm>

#include "deskpanels.h"
#include "desklistener.h"
#include "deskstatus.h"
#include "messagesink.h"
#include "movenadoc.h"
#include "throttledesk.h"

void CThrottleDesk::UseStationRange(int topSpeed, int highestFunction, bool switchesPower) {
    topSpeed_ = topSpeed > MaxSpeedStep ? topSpeed : MaxSpeedStep;
    highestFunction_ = std::clamp(highestFunction, 0, 31);
    switchesPower_ = switchesPower;
    power_ = TrackPower::Unknown;
    stationName_.clear();
    momentum_.ResetFine();
}

int32_t CThrottleDesk::SpeedKmh(int panel) const {
    return topSpeed_ > MaxSpeedStep ? doc_.FineSpeedKmh(panel) : doc_.SpeedKmh(panel);
}

int CThrottleDesk::Speed(int panel) const {
    if (!ValidPanel(panel)) return 0;
    const ThrottleSlot& slot = doc_.Slots[panel];
    return topSpeed_ > MaxSpeedStep ? slot.FineSpeed : slot.SpeedStep;
}

int CThrottleDesk::TargetSpeed(int panel) const {
    if (!ValidPanel(panel)) return 0;
    const int step = Target(panel).Step;
    if (topSpeed_ <= MaxSpeedStep) return step;
    // A finer speed counts while the target is still its step, as the slot takes it.
    return momentum_.FineSpeedAt(panel, step);
}

void CThrottleDesk::SetSpeed(int panel, int speed) {
    if (!ValidPanel(panel)) return;
    if (topSpeed_ <= MaxSpeedStep) {
        SetSpeedStep(panel, speed);
        return;
    }
    const int fine = std::clamp(speed, 0, topSpeed_);
    const uint8_t step = LimitStep(PanelMomentum::StepOfFineSpeed(fine));
    panels_.MoveSlider(panel, MaxSpeedStep - step);
    momentum_.AimFine(panel, fine);
    if (momentum_.Steer(panel, {step, Target(panel).Direction})) {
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
    if (!state.Occupied()) return;
    int panel = -1;
    for (int k = 0; k < PanelCount && panel < 0; ++k) {
        if (doc_.Slots[k].Occupied() && doc_.Slots[k].Address == state.Address) panel = k;
    }
    if (panel < 0) return;
    ThrottleSlot& slot = doc_.Slots[panel];
    const int fine = std::clamp(state.Speed, 0, topSpeed_);
    const uint8_t step =
        LimitStep(topSpeed_ > MaxSpeedStep ? PanelMomentum::StepOfFineSpeed(fine) : fine);
    if (topSpeed_ > MaxSpeedStep) {
        momentum_.AimFine(panel, fine);
    } else {
        momentum_.ForgetFine(panel);
    }
    // Where the station's loco is now is where the panel stands: no walk goes on from the
    // desk's own target, and nothing is sent back.
    momentum_.Settle(panel, {step, state.Direction == 1 ? 1 : 0});
    slot.Headlight = state.Light() ? 1 : 0;
    slot.Functions = state.Functions & ~LocoState::LightFunction;
    panels_.MoveSlider(panel, MaxSpeedStep - step);
    panels_.RedrawSpeedDisplay(panel);
    ReportPanel(panel);
}

void CThrottleDesk::StationRebooted() {
    power_ = TrackPower::Off;
    ShowStation();
    for (int k = 0; k < PanelCount; ++k) {
        if (!doc_.Slots[k].Occupied()) continue;
        momentum_.ForgetFine(k);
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
    ShowStation();
    for (DeskListener* listener : listeners_) listener->PowerChanged();
}

void CThrottleDesk::ShowStation() {
    std::string text = stationName_;
    if (power_ != TrackPower::Unknown) {
        if (!text.empty()) text += " – ";
        text += power_ == TrackPower::On ? "Gleisspannung ein" : "Gleisspannung aus";
    }
    if (!text.empty()) status_.SetStatusText(text);
}

void CThrottleDesk::TakeStationEvent(const StationEvent& event) {
    switch (event.kind) {
        case StationEvent::Kind::LocoChanged:
            ApplyStationState(event.loco);
            break;
        case StationEvent::Kind::PowerChanged:
            ApplyStationPower(event.power);
            break;
        case StationEvent::Kind::Identified:
            stationName_ = event.text;
            // The station pane keeps the name and version; the rest is in the message line.
            status_.ShowStation(stationName_.substr(0, stationName_.find(',')));
            ShowStation();
            break;
        case StationEvent::Kind::Rebooted:
            StationRebooted();
            status_.ShowNotice("Zentrale neu gestartet: Gleisspannung aus");
            break;
        case StationEvent::Kind::Refused:
            // The station's refusal names no command: it is shown, not acted on.
            status_.ShowNotice("Zentrale meldet Fehler");
            break;
        case StationEvent::Kind::NotAnswering:
            status_.ShowNotice(event.text);
            break;
    }
}

void CThrottleDesk::SetTrackPower(bool on) {
    if (!switchesPower_) return;
    sender_->SetTrackPower(on);
}
