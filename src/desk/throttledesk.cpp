// SPDX-License-Identifier: GPL-3.0-or-later
#include "throttledesk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commandstationlink.h"
#include "desklistener.h"
#include "deskpanels.h"
#include "deskstatus.h"
#include "handcontrollers.h"
#include "messagesink.h"
#include "movenadoc.h"
#include "oneshottimers.h"
#include "pickrefusal.h"
#include "profile.h"
#include "throttleslot.h"
#include "tickclock.h"

namespace {
// Profile keys of the desk, each with its default.
constexpr const char* SystemSection = "System";
constexpr const char* IoCardControlledKey = "IoCardControlled";
constexpr int IoCardControlledDefault = 0;
constexpr const char* DisableWaitKey = "DisableWaitForDpAnswer";
constexpr int DisableWaitDefault = 0;
constexpr const char* JoystickControlledKey = "JoystickControlled";
constexpr int JoystickControlledDefault = 0;
constexpr const char* JoystickCenteredKey = "JoystickCentered";
constexpr int JoystickCenteredDefault = 0;
constexpr const char* LocAutoRefreshKey = "LocAutoRefresh";
constexpr int LocAutoRefreshDefault = 2000;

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
      gameport_(gameport),
      ioCard_(ioCard),
      ownSender_(std::make_unique<LinkSender>(link, clock)) {
    Attach(*ownSender_);
}

CThrottleDesk::~CThrottleDesk() {
    sender_->OnSent = nullptr;
    sender_->OnStopsDone = nullptr;
}

void CThrottleDesk::UseSender(LinkSender& sender) {
    if (&sender == sender_) return;
    sender_->OnSent = nullptr;
    sender_->OnStopsDone = nullptr;
    Attach(sender);
}

void CThrottleDesk::Attach(LinkSender& sender) {
    sender_ = &sender;
    sender_->OnSent = [this](const LinkSender::Sent& sent) { OnSent(sent); };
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
    ioCardControlled_ =
        profile.GetProfileInt(SystemSection, IoCardControlledKey, IoCardControlledDefault) != 0;
    disableWaitForDpAnswer_ =
        profile.GetProfileInt(SystemSection, DisableWaitKey, DisableWaitDefault) != 0;
    if (ioCardControlled_ && ioCard_ != nullptr) ioCard_->LoadSettings();

    if (!joystickChosen_) {
        joystickControlled_ = profile.GetProfileInt(SystemSection, JoystickControlledKey,
                                                    JoystickControlledDefault) != 0;
    }
    if (joystickControlled_) {
        ReadJoystickSettings(profile);
        TellMissingJoysticks();
    }

    // An interval of 0 or less (or a word, which reads as 0) would refresh back to back and
    // flood the line: such a value takes the default.
    locAutoRefresh_ =
        profile.GetProfileInt(SystemSection, LocAutoRefreshKey, LocAutoRefreshDefault);
    if (locAutoRefresh_ <= 0) locAutoRefresh_ = LocAutoRefreshDefault;
}

void CThrottleDesk::ReadJoystickSettings(const Profile& profile) {
    if (gameport_ != nullptr) gameport_->LoadCalibration();
    joystickCentered_ =
        profile.GetProfileInt(SystemSection, JoystickCenteredKey, JoystickCenteredDefault) == 1;
}

void CThrottleDesk::SetJoystickControlled(bool on, const Profile& profile) {
    joystickChosen_ = true;
    joystickControlled_ = on;
    // Other controllers now: no panel waits for a lever it no longer follows.
    heldAtZero_.fill(false);
    missingJoysticksPoll_ = 0;
    if (!on) return;
    ReadJoystickSettings(profile);
    // Switched on anew: a joystick still missing is worth saying again.
    missingJoysticksTold_ = false;
    TellMissingJoysticks();
}

void CThrottleDesk::TellMissingJoysticks() {
    if (gameport_ == nullptr || missingJoysticksTold_) return;
    gameport_->Poll(joystickCentered_ ? 1 : 0);
    // A gameport read on a thread of its own answers this poll later: the next poll tick that
    // has the answer tells.
    missingJoysticksPoll_ = std::max<uint64_t>(gameport_->PollsAsked(), 1);
    TellMissingJoysticksOnceRead();
}

void CThrottleDesk::TellMissingJoysticksOnceRead() {
    if (missingJoysticksPoll_ == 0 || gameport_ == nullptr) return;
    if (gameport_->PollsAsked() != 0 && gameport_->PollShown() < missingJoysticksPoll_) return;
    missingJoysticksPoll_ = 0;
    if (!joystickControlled_ || missingJoysticksTold_) return;
    const bool missingA = !gameport_->AxisReadable(0);
    const bool missingB = !gameport_->AxisReadable(2);
    if (!missingA && !missingB) return;
    missingJoysticksTold_ = true;
    const std::string text =
        missingA && missingB ? "Joystick A und B sind nicht angeschlossen. Die Regler 1 bis 4 "
                               "bleiben am Pult bedienbar."
        : missingA ? "Joystick A ist nicht angeschlossen. Die Regler 1 und 2 bleiben am Pult "
                     "bedienbar."
                   : "Joystick B ist nicht angeschlossen. Die Regler 3 und 4 bleiben am Pult "
                     "bedienbar.";
    messages_.ShowMessage(text, "Movena", MessageIcon::Warning, MessageButtons::Ok);
}

void CThrottleDesk::RestartRefresh(int panel) {
    if (!ValidPanel(panel)) return;
    lastSend_[panel] = clock_.Ticks() - static_cast<uint32_t>(locAutoRefresh_);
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

    // At most one refresh per poll, so refresh traffic stays spread out. The slot that has
    // waited longest goes first: when more slots are due than the polls can serve (a short
    // interval), the lowest due slot first would starve every slot above it.
    const int due = NextRefresh();
    if (due >= 0) {
        HandOver(due, false, false);
        timers_.Arm(PollTimerId, TickIntervalMs);
    } else {
        timers_.Arm(ActivityTimerId, TickIntervalMs);
    }
    // Told once the next tick is armed: the message waits for the operator, the cycle does not.
    if (joystickControlled_) TellMissingJoysticksOnceRead();
}

bool CThrottleDesk::ControllerDrives(int panel) const {
    if (!ValidPanel(panel)) return false;
    if (joystickControlled_) {
        return gameport_ != nullptr && panel < GameportThrottles::AxisCount &&
               gameport_->AxisReadable(panel);
    }
    return ioCardControlled_ && ioCard_ != nullptr && panel < IoCardThrottles::ChannelCount;
}

int CThrottleDesk::ControllerStep(int panel) const {
    if (joystickControlled_) return gameport_->StepReading(panel);
    return ioCard_->StepReading(panel);
}

void CThrottleDesk::PollControllers() {
    if (joystickControlled_) {
        if (gameport_ == nullptr) return;
        gameport_->Poll(joystickCentered_ ? 1 : 0);
        for (int k = 0; k < GameportThrottles::AxisCount; ++k) {
            // A missing joystick drives nothing: its panels stay with the desk.
            if (!gameport_->AxisReadable(k)) continue;
            // The gameport has no light input: the slot keeps its own.
            ApplyControllerReading(k, gameport_->DirectionReading(k), doc_.Slots[k].Headlight,
                                   gameport_->StepReading(k));
        }
    } else if (ioCardControlled_ && ioCard_ != nullptr && ioCard_->Poll() == 1) {
        for (int k = 0; k < IoCardThrottles::ChannelCount; ++k) {
            ApplyControllerReading(k, ioCard_->DirectionReading(k), ioCard_->LightReading(k),
                                   ioCard_->StepReading(k));
        }
    }
}

int CThrottleDesk::NextRefresh() const {
    const uint32_t now = clock_.Ticks();
    int due = -1;
    uint32_t longest = 0;
    for (int k = 0; k < PanelCount; ++k) {
        if (!doc_.Slots[k].Occupied()) continue;
        // Elapsed time, not a deadline: a deadline just below the wrap of the tick counter would
        // otherwise hold the refresh back for the 49 days until the counter comes round again.
        const uint32_t elapsed = now - lastSend_[k];
        if (static_cast<int64_t>(elapsed) <= static_cast<int64_t>(locAutoRefresh_)) continue;
        if (due < 0 || elapsed > longest) {
            due = k;
            longest = elapsed;
        }
    }
    return due;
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
    if (limited != target.Step) ForgetFineSpeed(panel);
    const bool lightChanged = (light == 1 ? 1 : 0) != slot.Headlight;
    slot.Headlight = light == 1 ? 1 : 0;
    // The light has no momentum: it goes out at once, with the step the loco has reached.
    if (Steer(panel, {limited, direction == 1 ? 1 : 0}) || lightChanged) {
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
    ForgetFineSpeed(panel);
    const bool due = Steer(panel, {LimitStep(step), Target(panel).Direction});
    if (!send) return;
    if (due) {
        SendLocoCommand(panel, true);
    } else {
        panels_.RedrawSpeedDisplay(panel);
    }
}

void CThrottleDesk::SetTargetDirection(int panel, int direction) {
    if (!ValidPanel(panel)) return;
    if (Steer(panel, {Target(panel).Step, direction == 1 ? 1 : 0})) {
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

DriveState CThrottleDesk::Target(int panel) const {
    if (!ValidPanel(panel)) return {};
    return momentum_[panel].Walking() ? momentum_[panel].Target() : Actual(panel);
}

MomentumStepper::Trend CThrottleDesk::Trend(int panel) const {
    if (!ValidPanel(panel) || !momentum_[panel].Walking()) return MomentumStepper::Trend::Steady;
    return momentum_[panel].TrendOf(Actual(panel));
}

DriveState CThrottleDesk::Actual(int panel) const {
    const ThrottleSlot& slot = doc_.Slots[panel];
    return {slot.SpeedStep, slot.Direction};
}

MomentumTimes CThrottleDesk::TimesOf(int panel) const {
    const uint8_t address = doc_.Slots[panel].Address;
    if (address < CMovenaDoc::FirstAddress || address > CMovenaDoc::LastAddress) return {};
    return {doc_.Acceleration[address], doc_.Braking[address]};
}

bool CThrottleDesk::Steer(int panel, DriveState target) {
    ThrottleSlot& slot = doc_.Slots[panel];
    const DriveState before = Actual(panel);
    const DriveState next = momentum_[panel].Aim(before, target, TimesOf(panel), clock_.Ticks());
    TakeStep(panel, next.Step);
    slot.Direction = next.Direction;
    // Reached at once: sent as every change always was, also when nothing changed.
    return next == target || !(next == before);
}

void CThrottleDesk::Halt(int panel) {
    ThrottleSlot& slot = doc_.Slots[panel];
    ForgetFineSpeed(panel);
    const DriveState stopped{0, Target(panel).Direction};
    TakeStep(panel, stopped.Step);
    slot.Direction = stopped.Direction;
    momentum_[panel].Settle(stopped);
}

void CThrottleDesk::StepMomentum() {
    // While a dialog holds the line nothing reaches the loco, so its walk waits too and goes
    // on from where the loco is when the line comes back.
    if (sendEnabled_ == 0) return;
    for (int k = 0; k < PanelCount; ++k) {
        MomentumStepper& stepper = momentum_[k];
        if (!stepper.Walking()) continue;
        ThrottleSlot& slot = doc_.Slots[k];
        const DriveState before = Actual(k);
        // An emptied panel drives nothing any more: its walk ends where it stands.
        if (!slot.Occupied()) {
            stepper.Settle(before);
            continue;
        }
        const DriveState next = stepper.Advance(before, TimesOf(k), clock_.Ticks());
        if (next == before) continue;
        TakeStep(k, next.Step);
        slot.Direction = next.Direction;
        SendLocoCommand(k, true);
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
    if (stoppedWhileHeld_[panel] && Actual(panel).Step == 0 && !momentum_[panel].Walking()) {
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
    const uint8_t driven = doc_.Slots[panel].Address;
    if (driven != ThrottleSlot::EmptyAddress) panels_.ShowLocoSelection(panel, driven);
}

void CThrottleDesk::SelectLoco(int panel, int address) {
    if (!ValidPanel(panel)) return;
    ThrottleSlot& slot = doc_.Slots[panel];
    const auto picked = static_cast<uint8_t>(address < 1 ? 1 : address);
    // Picking the shown loco again is how the list is left unchanged: the train runs on.
    if (picked == slot.Address) return;

    // The loco driven so far gets a stop before the slot moves on, and the slider shows it.
    ForgetFineSpeed(panel);
    TakeStep(panel, 0);
    slot.Direction = 1;
    // A stop that does not wait; the new loco starts at rest too.
    momentum_[panel].Settle({0, 1});
    panels_.MoveSlider(panel, MaxSpeedStep);
    SendLocoCommand(panel, false);

    if (const int driving = PanelDriving(picked, panel); driving >= 0) {
        // The panel that drives the loco keeps it with its state; nothing from this panel may
        // reach the running loco, so this one is emptied as the duplicate check empties a slot.
        // The beep alone does not say why: the message pane does.
        messages_.Beep();
        status_.ShowNotice(DrivenElsewhereText(picked, driving));
        slot.Address = ThrottleSlot::EmptyAddress;
        SendLocoCommand(panel, true);
        panels_.ClearLocoSelection(panel);
        return;
    }
    slot.Address = picked;
    // Nothing is known of the new loco's functions but its light, which the panel keeps.
    slot.Functions = 0;
    SendLocoCommand(panel, true);
    CheckDuplicateLocos();
}

int CThrottleDesk::PanelDriving(int address, int except) const {
    if (address == ThrottleSlot::EmptyAddress) return -1;
    for (int k = 0; k < PanelCount; ++k) {
        if (k != except && doc_.Slots[k].Address == address) return k;
    }
    return -1;
}

void CThrottleDesk::CheckDuplicateLocos() {
    for (int i = 0; i < PanelCount; ++i) {
        const uint8_t address = doc_.Slots[i].Address;
        if (address == ThrottleSlot::EmptyAddress) continue;
        for (int j = i + 1; j < PanelCount; ++j) {
            if (doc_.Slots[j].Address != address) continue;
            messages_.Beep();
            doc_.Slots[j].Address = ThrottleSlot::EmptyAddress;
            // Sent emptied, so the station learns that this panel no longer drives the loco.
            SendLocoCommand(j, true);
            panels_.ClearLocoSelection(j);
        }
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

std::string CThrottleDesk::StopAllNotice(int stopped, int unacknowledged, int waitingForZero) {
    if (stopped == 0) return "Alle Loks anhalten: kein Regler belegt";
    std::string text =
        "Alle Loks angehalten (" + std::to_string(stopped) + (stopped == 1 ? " Lok)" : " Loks)");
    if (unacknowledged > 0) {
        text += ", " + std::to_string(unacknowledged) + " ohne Bestätigung";
    }
    if (waitingForZero > 0) {
        text += ", " + std::to_string(waitingForZero) + " Regler erst auf 0 stellen";
    }
    return text;
}

uint32_t CThrottleDesk::LastSend(int panel) const {
    return ValidPanel(panel) ? lastSend_[panel] : 0;
}

uint8_t CThrottleDesk::LimitStep(int step) {
    return static_cast<uint8_t>(std::clamp(step, 0, static_cast<int>(MaxSpeedStep)));
}
