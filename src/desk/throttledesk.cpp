// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttledesk.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "commandstationlink.h"
#include "desklistener.h"
#include "deskpanels.h"
#include "deskstatus.h"
#include "locopicks.h"
#include "messagesink.h"
#include "movenadoc.h"
#include "oneshottimers.h"
#include "pickrefusal.h"
#include "profile.h"
#include "stopallnotice.h"
#include "throttleslot.h"
#include "tickclock.h"

namespace {
// Profile keys of the desk, each with its default.
constexpr const char* SystemSection = "System";
constexpr const char* DisableWaitKey = "DisableWaitForDpAnswer";
constexpr int DisableWaitDefault = 0;
constexpr const char* LocAutoRefreshKey = "LocAutoRefresh";

// Bits of the status bar's activity update.
constexpr int ToggleActivity = 1;
constexpr int MoveSendIndicator = 2;
}  // namespace

CThrottleDesk::CThrottleDesk(CMovenaDoc& doc, CommandStationLink& link, const int& sendEnabled,
                             TickClock& clock, OneShotTimers& timers, MessageSink& messages,
                             DeskStatus& status, DeskPanels& panels, GameportThrottles* gameport,
                             IoCardThrottles* ioCard)
    : doc_(doc),
      link_(link),
      sendEnabled_(sendEnabled),
      clock_(clock),
      timers_(timers),
      messages_(messages),
      status_(status),
      panels_(panels),
      controllers_(gameport, ioCard, messages),
      momentum_(doc, clock),
      ownSender_(std::make_unique<LinkSender>(link, clock)) {
    Attach(*ownSender_);
}

CThrottleDesk::~CThrottleDesk() {
    sender_->OnSent = nullptr;
    sender_->OnStopsDone = nullptr;
    sender_->OnStationEvent = nullptr;
}

void CThrottleDesk::UseSender(LinkSender& sender) {
    if (&sender == sender_) return;
    sender_->OnSent = nullptr;
    sender_->OnStopsDone = nullptr;
    sender_->OnStationEvent = nullptr;
    Attach(sender);
}

void CThrottleDesk::Attach(LinkSender& sender) {
    sender_ = &sender;
    sender_->OnSent = [this](const LinkSender::Sent& sent) { OnSent(sent); };
    sender_->OnStationEvent = [this](const StationEvent& event) { TakeStationEvent(event); };
    UseStationRange(sender.Family().TopSpeed(), sender.Family().HighestFunction(),
                    sender.Family().SwitchesTrackPower());
    sender_->OnStopsDone = [this](int stopped, int unanswered) {
        int waiting = 0;
        if (!stopsWaitingForZero_.empty()) {
            waiting = stopsWaitingForZero_.front();
            stopsWaitingForZero_.pop_front();
        }
        if (waiting == NoNotice) return;
        status_.ShowNotice(StopAllNotice(stopped, unanswered, waiting));
    };
}

void CThrottleDesk::ReadSettings(const Profile& profile) {
    disableWaitForDpAnswer_ =
        profile.GetProfileInt(SystemSection, DisableWaitKey, DisableWaitDefault) != 0;
    controllers_.ReadSettings(profile);
    refresh_.SetInterval(profile.GetProfileInt(SystemSection, LocAutoRefreshKey,
                                               RefreshSchedule::DefaultIntervalMs));
}

void CThrottleDesk::SetJoystickControlled(bool on, const Profile& profile) {
    // Other controllers now: no panel waits for a lever it no longer follows.
    heldAtZero_.fill(false);
    controllers_.SetJoystickControlled(on, profile);
}

void CThrottleDesk::RestartRefresh(int panel) {
    if (!ValidPanel(panel)) return;
    lastSend_[panel] = refresh_.DueNow(clock_.Ticks());
}

void CThrottleDesk::StartCycle() { timers_.Arm(ActivityTimerId, StartDelayMs); }

void CThrottleDesk::OnTimer(int id) {
    if (id != ActivityTimerId && id != PollTimerId) return;
    // One-shot use: a tick that takes long never lets the next one pile up behind it.
    timers_.Cancel(id);
    status_.UpdateActivity(ToggleActivity, 0);
    // Every tick, so a walking loco steps on time whichever timer comes next.
    StepMomentum();
    if (id == ActivityTimerId) {
        timers_.Arm(PollTimerId, TickIntervalMs);
        return;
    }

    PollControllers();

    // At most one refresh per poll, so refresh traffic stays spread out.
    const int due = refresh_.Next(doc_.Slots, lastSend_, clock_.Ticks());
    if (due >= 0) {
        HandOver(due, false, false);
        timers_.Arm(PollTimerId, TickIntervalMs);
    } else {
        timers_.Arm(ActivityTimerId, TickIntervalMs);
    }
    // Told once the next tick is armed: the message waits for the operator, the cycle does not.
    controllers_.TellMissingJoysticksOnceRead();
}

bool CThrottleDesk::ControllerDrives(int panel) const {
    return ValidPanel(panel) && controllers_.Drives(panel);
}

int CThrottleDesk::ControllerStep(int panel) const { return controllers_.StepReading(panel); }

void CThrottleDesk::PollControllers() {
    controllers_.Poll([this](int panel, int direction, std::optional<int> light, int step) {
        // Without a light input the slot keeps its own.
        ApplyControllerReading(panel, direction, light.value_or(doc_.Slots[panel].Headlight), step);
    });
}

void CThrottleDesk::ApplyControllerReading(int panel, int direction, int light, int step) {
    if (!ValidPanel(panel)) return;
    ThrottleSlot& slot = doc_.Slots[panel];
    // Compared as it would be stored, so a reading beyond full speed is sent once, not on
    // every poll. A lever sets the target: a loco walking towards it is not set again.
    uint8_t limited = LimitStep(step);
    // A panel stopped by stop all stays at 0 while its lever still stands where it was: the
    // loco would otherwise start again at the next poll. Back at 0, the lever drives again.
    if (heldAtZero_[panel]) {
        if (limited == 0) heldAtZero_[panel] = false;
        limited = 0;
    }
    const DriveState target = Target(panel);
    if (limited == target.Step && direction == target.Direction && light == slot.Headlight) return;

    panels_.MoveSlider(panel, MaxSpeedStep - limited);
    // A lever moved goes in the desk's steps, whatever speed a remote throttle set in between.
    if (limited != target.Step) momentum_.ForgetFine(panel);
    const bool lightChanged = (light == 1 ? 1 : 0) != slot.Headlight;
    slot.Headlight = light == 1 ? 1 : 0;
    // The light has no momentum: it goes out at once, with the step the loco has reached.
    if (momentum_.Steer(panel, {limited, direction == 1 ? 1 : 0}) || lightChanged) {
        SendLocoCommand(panel, true);
    } else {
        panels_.RedrawSpeedDisplay(panel);
    }
}

void CThrottleDesk::SendLocoCommand(int panel, bool redraw) {
    ReportPanel(panel);
    HandOver(panel, redraw, true);
}

void CThrottleDesk::HandOver(int panel, bool redraw, bool change) {
    if (sendEnabled_ == 0 || !ValidPanel(panel)) return;
    stoppedWhileHeld_[panel] = false;

    // Due again only a full interval after this hand-over; the send itself moves it on.
    lastSend_[panel] = clock_.Ticks();
    sender_->SendState(panel, doc_.Slots[panel].State(topSpeed_), change,
                       !disableWaitForDpAnswer_);
    if (redraw) panels_.RedrawSpeedDisplay(panel);
}

void CThrottleDesk::OnSent(const LinkSender::Sent& sent) {
    if (!ValidPanel(sent.slot)) return;
    // A stop the station did not take may be asked for again.
    if (sent.stop && (sent.answer == LinkSender::Answer::Failed ||
                      sent.answer == LinkSender::Answer::DeviceGone)) {
        stoppedWhileHeld_[sent.slot] = false;
    }
    status_.UpdateActivity(MoveSendIndicator, sent.slot);
    lastSend_[sent.slot] = sent.tick;
    status_.ShowSlotCommand(sent.slot + 1,
                            sent.state.Occupied() ? sent.state.Address : ThrottleSlot::EmptyAddress,
                            sent.statusByte);
    switch (sent.answer) {
        case LinkSender::Answer::Acknowledged:
            status_.SetStatusText("OK");
            break;
        case LinkSender::Answer::Failed:
            status_.SetStatusText("Fehler");
            messages_.Beep();
            break;
        case LinkSender::Answer::DeviceGone:
            // A gone device is named as such: it is not a station that answered wrong.
            status_.SetStatusText(CommandStationLink::DeviceGoneText);
            messages_.Beep();
            break;
        case LinkSender::Answer::NotAwaited:
            break;
    }
}

void CThrottleDesk::SetForward(int panel) { SetTargetDirection(panel, 1); }

void CThrottleDesk::SetReverse(int panel) { SetTargetDirection(panel, 0); }

void CThrottleDesk::ToggleLight(int panel) {
    if (!ValidPanel(panel)) return;
    ThrottleSlot& slot = doc_.Slots[panel];
    slot.Headlight = slot.Headlight == 0 ? 1 : 0;
    SendLocoCommand(panel, true);
}

void CThrottleDesk::SetTargetStep(int panel, int step, bool send) {
    if (!ValidPanel(panel)) return;
    // The desk's own steps: a finer speed asked for before no longer counts.
    momentum_.ForgetFine(panel);
    const bool due = momentum_.Steer(panel, {LimitStep(step), Target(panel).Direction});
    if (!send) return;
    if (due) {
        SendLocoCommand(panel, true);
    } else {
        panels_.RedrawSpeedDisplay(panel);
    }
}

void CThrottleDesk::SetTargetDirection(int panel, int direction) {
    if (!ValidPanel(panel)) return;
    if (momentum_.Steer(panel, {Target(panel).Step, direction == 1 ? 1 : 0})) {
        SendLocoCommand(panel, true);
    } else {
        panels_.RedrawSpeedDisplay(panel);
    }
}

void CThrottleDesk::BrakeToStop(int panel) {
    if (!ValidPanel(panel)) return;
    panels_.MoveSlider(panel, MaxSpeedStep);
    SetTargetStep(panel, 0);
}

void CThrottleDesk::StopNow(int panel) {
    if (!ValidPanel(panel)) return;
    Halt(panel);
    panels_.MoveSlider(panel, MaxSpeedStep);
    SendLocoCommand(panel, true);
}

DriveState CThrottleDesk::Target(int panel) const { return momentum_.Target(panel); }

MomentumStepper::Trend CThrottleDesk::Trend(int panel) const { return momentum_.Trend(panel); }

void CThrottleDesk::Halt(int panel) { momentum_.Halt(panel); }

void CThrottleDesk::StepMomentum() {
    // While a dialog holds the line nothing reaches the loco, so its walk waits too and goes
    // on from where the loco is when the line comes back.
    if (sendEnabled_ == 0) return;
    for (int k = 0; k < PanelCount; ++k) {
        if (momentum_.Advance(k)) SendLocoCommand(k, true);
    }
}

void CThrottleDesk::SetSpeedStep(int panel, int step) {
    if (!ValidPanel(panel)) return;
    panels_.MoveSlider(panel, MaxSpeedStep - LimitStep(step));
    SetTargetStep(panel, step);
}

void CThrottleDesk::StopLoco(int panel) {
    if (!ValidPanel(panel)) return;
    if (sendEnabled_ != 0 || !doc_.Slots[panel].Occupied()) {
        StopNow(panel);
        return;
    }
    // A dialog holds the line: the stop takes the stops' lane, which no dialog holds back and
    // which ends an exchange under way after the packet on the wire. A loco whose stop went
    // out so (or waits to) and that has not moved since gets no second one: a remote throttle
    // that repeats its stop can neither fill the line nor keep cutting a programming exchange
    // short.
    if (stoppedWhileHeld_[panel] && doc_.Slots[panel].SpeedStep == 0 && !momentum_.Walking(panel)) {
        return;
    }
    const SendQueue::Job stop = StopJob(panel);
    stoppedWhileHeld_[panel] = true;
    stopsWaitingForZero_.push_back(NoNotice);
    sender_->SendStops({stop}, !disableWaitForDpAnswer_);
    ReportPanel(panel);
}

void CThrottleDesk::PickLoco(int panel, int address) {
    if (!ValidPanel(panel)) return;
    SelectLoco(panel, address);
    const ThrottleSlot& slot = doc_.Slots[panel];
    if (slot.Occupied()) panels_.ShowLocoSelection(panel, slot.Address);
}

void CThrottleDesk::SelectLoco(int panel, int address) {
    if (!ValidPanel(panel)) return;
    const LocoPick pick = JudgePick(doc_.Slots, panel, address);
    if (pick.Result == LocoPick::Outcome::Unchanged) return;

    // The loco driven so far gets a stop before the slot moves on, and the slider shows it.
    // A stop that does not wait; the new loco starts at rest too.
    momentum_.ForgetFine(panel);
    momentum_.Settle(panel, {0, 1});
    panels_.MoveSlider(panel, MaxSpeedStep);
    SendLocoCommand(panel, false);

    ThrottleSlot& slot = doc_.Slots[panel];
    if (pick.Result == LocoPick::Outcome::DrivenElsewhere) {
        // The panel that drives the loco keeps it with its state; nothing from this panel may
        // reach the running loco, so this one is emptied as the duplicate check empties a slot.
        // The beep alone does not say why: the message pane does.
        messages_.Beep();
        status_.ShowNotice(DrivenElsewhereText(pick.Address, pick.DrivingPanel));
        slot.Address = ThrottleSlot::EmptyAddress;
        SendLocoCommand(panel, true);
        panels_.ClearLocoSelection(panel);
        return;
    }
    slot.Address = pick.Address;
    // Nothing is known of the new loco's functions but its light, which the panel keeps.
    slot.Functions = 0;
    SendLocoCommand(panel, true);
    CheckDuplicateLocos();
}

AddressDrop CThrottleDesk::UseAddressRange(const AddressRange& addresses) {
    const AddressDrop drop = doc_.UseAddressRange(addresses);
    for (const AddressDrop::Panel& emptied : drop.Panels) {
        const int panel = emptied.Index;
        if (!ValidPanel(panel)) continue;
        // The slot is empty already: no stop can reach the old loco through a family that
        // cannot address it. The panel starts again at rest.
        momentum_.ForgetFine(panel);
        momentum_.Settle(panel, {0, 1});
        panels_.MoveSlider(panel, MaxSpeedStep);
        SendLocoCommand(panel, true);
        panels_.ClearLocoSelection(panel);
    }
    panels_.RefillLocoSelectors();
    const std::string text = AddressDropText(drop, addresses);
    if (!text.empty()) {
        messages_.ShowMessage(text, "Movena", MessageIcon::Warning, MessageButtons::Ok);
    }
    return drop;
}

void CThrottleDesk::CheckDuplicateLocos() {
    for (const int panel : DuplicatePanels(doc_.Slots)) {
        messages_.Beep();
        doc_.Slots[panel].Address = ThrottleSlot::EmptyAddress;
        // Sent emptied, so the station learns that this panel no longer drives the loco.
        SendLocoCommand(panel, true);
        panels_.ClearLocoSelection(panel);
    }
}

SendQueue::Job CThrottleDesk::StopJob(int panel) {
    // A stop is a stop: momentum does not stretch it.
    Halt(panel);
    panels_.MoveSlider(panel, MaxSpeedStep);
    panels_.RedrawSpeedDisplay(panel);
    SendQueue::Job stop;
    stop.slot = panel;
    stop.state = doc_.Slots[panel].State(topSpeed_);
    lastSend_[panel] = clock_.Ticks();
    return stop;
}

bool CThrottleDesk::StopAll() {
    // Every panel shows the stop before the first packet goes out. A dialog that holds the line
    // does not hold this back: the trains must stop whatever the operator is doing.
    std::vector<SendQueue::Job> stops;
    int waiting = 0;
    for (int k = 0; k < PanelCount; ++k) {
        if (!doc_.Slots[k].Occupied()) continue;
        stops.push_back(StopJob(k));
        // A lever or card channel keeps the stopped loco at 0 until it has been back at 0.
        if (ControllerDrives(k)) {
            heldAtZero_[k] = true;
            if (LimitStep(ControllerStep(k)) != 0) ++waiting;
        }
    }
    if (stops.empty()) {
        status_.ShowNotice(StopAllNotice(0, 0));
        return true;
    }
    // The notice follows the last stop's answer.
    stopsWaitingForZero_.push_back(waiting);
    sender_->SendStops(stops, !disableWaitForDpAnswer_, true);
    // Listeners learn each stop as the stops are on their way.
    for (const SendQueue::Job& stop : stops) ReportPanel(stop.slot);
    for (DeskListener* listener : listeners_) listener->AllStopped();
    return true;
}

void CThrottleDesk::AddListener(DeskListener* listener) {
    if (listener != nullptr && std::find(listeners_.begin(), listeners_.end(), listener) ==
                                   listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void CThrottleDesk::RemoveListener(DeskListener* listener) {
    std::erase(listeners_, listener);
}

void CThrottleDesk::ReportPanel(int panel) {
    if (!ValidPanel(panel)) return;
    for (DeskListener* listener : listeners_) listener->PanelChanged(panel);
}

uint32_t CThrottleDesk::LastSend(int panel) const {
    return ValidPanel(panel) ? lastSend_[panel] : 0;
}

uint8_t CThrottleDesk::LimitStep(int step) {
    return static_cast<uint8_t>(std::clamp(step, 0, static_cast<int>(MaxSpeedStep)));
}
