// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "addressdrop.h"
#include "addressrange.h"
#include "deskcontrollers.h"
#include "linksender.h"
#include "momentumstepper.h"
#include "panelmomentum.h"
#include "refreshschedule.h"
#include "stationevent.h"

class CMovenaDoc;
class CommandStationLink;
class DeskListener;
class DeskPanels;
class DeskStatus;
class GameportThrottles;
class IoCardThrottles;
class MessageSink;
class OneShotTimers;
class Profile;
class TickClock;

// The desk's core: hands a slot's newest state to the line's owner when it changes, keeps every
// occupied slot alive on the command station with periodic refreshes, and merges the active hand
// controller's readings into the slots. It runs on two one-shot timers; the window system only
// delivers their ticks and carries out what the desk asks of the status bar and the panels. What
// the status bar shows of a packet (its bits, "OK"/"Fehler", the beep) comes back from the owner
// once the packet has gone out, in the order sent.
//
// The core wires the desk's pieces together and owns the hand-over to the line and stop all:
// PanelMomentum walks each slot towards its target, RefreshSchedule says which slot is due for
// a refresh, DeskControllers delivers the active hand controller's readings, and JudgePick and
// DuplicatePanels hold the pick rules. Each of them only decides or writes slots; what reaches
// the wire, the panels and the listeners goes through here.
//
// Driving a panel: every input (keys, slider, mouse, hand controllers, remote throttles) sets
// the panel's target with SetTargetStep and SetTargetDirection. The slot holds the actual
// state: what goes on the wire, is refreshed and is shown in the speed display. A loco with
// momentum (its acceleration and braking times in the roster) walks the actual step towards
// the target one step at a time on the desk's ticks, each change sent at once through
// SendLocoCommand; without momentum the target is the actual state and is sent at once, as
// every change always was. Stops that must not wait (StopNow, StopAll, a pick that stops the
// previous loco) go to step 0 at once and end any walk; BrakeToStop is the smooth stop.
// A remote throttle shows Target() as its slider value and the slot's SpeedStep as the step
// the loco has reached; its emergency stop and a heartbeat stop are StopNow, never a target.
// Nothing outside the desk writes a slot's SpeedStep or Direction.
class CThrottleDesk {
public:
    static constexpr int PanelCount = 8;
    // Ticks of this timer only blink the activity indicator and lead to the next poll.
    static constexpr int ActivityTimerId = 100;
    // Ticks of this timer poll the controller and send at most one refresh.
    static constexpr int PollTimerId = 101;
    static constexpr uint32_t StartDelayMs = 1000;
    static constexpr uint32_t TickIntervalMs = 50;
    static constexpr uint32_t AcknowledgeTimeoutMs = LinkSender::AcknowledgeTimeoutMs;
    static constexpr int MaxSpeedStep = 14;

    // A null controller is simply not polled.
    CThrottleDesk(CMovenaDoc& doc, CommandStationLink& link, const int& sendEnabled,
                  TickClock& clock, OneShotTimers& timers, MessageSink& messages,
                  DeskStatus& status, DeskPanels& panels, GameportThrottles* gameport,
                  IoCardThrottles* ioCard);
    ~CThrottleDesk();
    CThrottleDesk(const CThrottleDesk&) = delete;
    CThrottleDesk& operator=(const CThrottleDesk&) = delete;

    // Hands every packet to this owner of the line from now on. Without one the desk keeps an
    // owner of its own that sends at once on the caller's thread.
    void UseSender(LinkSender& sender);

    // The desk's settings from section System; loads the active controller's calibration.
    void ReadSettings(const Profile& profile);
    // Makes the panel's slot due at the next poll.
    void RestartRefresh(int panel);
    void StartCycle();
    void OnTimer(int id);

    // A lever's or card channel's reading, taken as the target when it differs from it.
    void ApplyControllerReading(int panel, int direction, int light, int step);
    // The one way a slot reaches the wire: the slot's actual state as it stands.
    void SendLocoCommand(int panel, bool redraw);
    // SetTargetDirection(panel, 1) and (panel, 0).
    void SetForward(int panel);
    void SetReverse(int panel);
    // The light has no momentum: switched and sent at once.
    void ToggleLight(int panel);

    // What the operator asks the panel's loco to do; it follows with its momentum. send false:
    // the slider is being dragged silently, so a loco without momentum takes the step without
    // a packet (its next refresh carries it).
    void SetTargetStep(int panel, int step, bool send = true);
    // 1 forward, else reverse. At speed with momentum the loco brakes to 0, turns, and
    // accelerates the other way.
    void SetTargetDirection(int panel, int direction);
    // "Bremsen": the target becomes step 0, reached with the loco's braking time.
    void BrakeToStop(int panel);
    // A stop that does not wait (an emergency stop, a lost remote throttle): step 0 at once,
    // momentum ignored, sent at once. A turn that was waiting for the stop is taken with it.
    void StopNow(int panel);
    // The target: what the slider shows. Without a walk it is the slot's own state.
    DriveState Target(int panel) const;
    // Whether the panel's loco is still speeding up or braking towards its target.
    MomentumStepper::Trend Trend(int panel) const;
    // A new speed step for the panel from anything but its own slider or keys (a remote
    // throttle): shown on the slider and taken as the target, which the loco follows with its
    // momentum. The one place a step is set from outside the panel.
    void SetSpeedStep(int panel, int step);
    // One loco's emergency stop: step 0 at once whatever its momentum, direction and light
    // kept, sent at once. While a dialog holds the line it goes out as a stop all's stops do,
    // ahead of everything else, without the stop all's notice: a remote throttle can always
    // stop its own loco.
    void StopLoco(int panel);
    // The operator picked a loco for the panel. A pick of the loco the panel drives already
    // changes nothing and sends nothing. Otherwise the loco driven so far gets a stop; a loco
    // that another panel drives stays with that panel and this one ends up empty, with one beep.
    void SelectLoco(int panel, int address);
    // A pick made outside the panel's selector (a remote throttle): the same rules as
    // SelectLoco, and the selector then shows the loco the panel drives.
    void PickLoco(int panel, int address);
    // One address drives one slot only: the lower-numbered slot keeps it.
    void CheckDuplicateLocos();
    // The operator's emergency stop: every occupied slot to step 0, direction and light kept,
    // sent ahead of everything else in slot order, also while a dialog holds the line (the
    // dialog's exchange gives the line up after the packet on the wire). Always true.
    // The message pane's notice (StopAllNotice) comes once the last stop has been answered.
    bool StopAll();

    // Listeners are told of every panel change; each must outlive the desk or be removed.
    void AddListener(DeskListener* listener);
    void RemoveListener(DeskListener* listener);
    // False while a modal dialog owns the link and the desk sends nothing.
    bool SendingEnabled() const { return sendEnabled_ != 0; }

    bool JoystickControlled() const { return controllers_.JoystickControlled(); }
    // The operator switches the gameport on or off. On reads the centring setting and the
    // calibration as a start with it on does, and tells once which joystick is missing. The
    // choice holds over "new" and "open", which set the desk up again.
    void SetJoystickControlled(bool on, const Profile& profile);
    // A lever or a card channel drives the panel; its display and keys then do not. A panel
    // whose joystick is missing stays with the desk.
    bool ControllerDrives(int panel) const;
    bool IoCardControlled() const { return controllers_.IoCardControlled(); }
    bool JoystickCentered() const { return controllers_.JoystickCentered(); }
    bool DisableWaitForDpAnswer() const { return disableWaitForDpAnswer_; }
    int32_t LocAutoRefresh() const { return refresh_.Interval(); }
    uint32_t LastSend(int panel) const;

    // The stored speed step: 0..14, the steps that have a km/h value and fit the packet.
    static uint8_t LimitStep(int step);

    // What the station family carries: its top speed (14, or 126 where the desk's step is
    // worth 9), its highest function (0: the light alone) and whether it switches track power.
    // Set when the family is chosen; the first family's range until then.
    // A new family has not yet said who it is: the station's name is forgotten with it.
    void UseStationRange(int topSpeed, int highestFunction, bool switchesPower);
    // Who the station said it is ("DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD"); empty until it
    // did on this family's line.
    const std::string& StationName() const { return stationName_; }
    // The station family's loco addresses, at start and whenever the family changes: the
    // roster offers and the panels drive only what the range holds. A panel whose loco it
    // leaves out is emptied (sent emptied, nothing reaches that loco any more), the selectors
    // list anew, and a message names every address left out; definitions are kept for the
    // profile and offered again once a family drives them. Returns what was left out.
    AddressDrop UseAddressRange(const AddressRange& addresses);
    int TopSpeed() const { return topSpeed_; }
    int HighestFunction() const { return highestFunction_; }
    bool SwitchesTrackPower() const { return switchesPower_; }
    // The panel's speed in the family's range: the step on the first family, 0..126 on one
    // with 126 speeds.
    int Speed(int panel) const;
    // The target in the family's range, as a remote throttle's slider shows it: the speed asked
    // for, which the loco reaches with its momentum.
    int TargetSpeed(int panel) const;
    // A speed in the family's range from a remote throttle, taken as the target like
    // SetSpeedStep: on a family with 126 speeds any of them, reached with the loco's momentum
    // in the desk's steps and then exactly.
    void SetSpeed(int panel, int speed);
    // The km/h the panel's display shows: the loco's value for its step, and on a family with
    // 126 speeds the value between the two steps around its speed.
    int32_t SpeedKmh(int panel) const;
    // Function n of the panel's loco; F0 is the light.
    bool Function(int panel, int function) const;
    // Switches function n of the panel's loco and sends it at once. False, and nothing sent,
    // for a function the family does not carry or an empty panel.
    bool SetFunction(int panel, int function, bool on);
    // The station's own word on a loco (driven from elsewhere): the panel that drives it takes
    // its speed, direction and functions as they are, without sending anything, and listeners
    // are told. A loco no panel drives is none of the desk's business.
    void ApplyStationState(const LocoState& state);
    // The station started anew and forgot every loco: every panel stands at speed 0, its
    // direction and functions kept, and goes out again, so nothing moves once power is back.
    void StationRebooted();
    // What the station said on its own: a loco's state, its power, who it is, a refusal, a
    // new start. Shown in the status bar and applied to the panels.
    void TakeStationEvent(const StationEvent& event);
    // Track power as the station last reported it; switching asks the station.
    TrackPower Power() const { return power_; }
    void ApplyStationPower(TrackPower power);
    void SetTrackPower(bool on);

private:
    static bool ValidPanel(int panel) { return panel >= 0 && panel < PanelCount; }
    void HandOver(int panel, bool redraw, bool change);
    // What came back of a packet: the status bar's bits, the answer, the beep.
    void OnSent(const LinkSender::Sent& sent);
    void Attach(LinkSender& sender);
    void PollControllers();
    // Step 0 at once and no walk; the slot is not sent.
    void Halt(int panel);
    // Halts the panel's loco and shows it; the stop's packet, for the stops' lane of the line.
    SendQueue::Job StopJob(int panel);
    // One step of every walking loco whose step is due, each sent.
    void StepMomentum();
    void ReportPanel(int panel);
    // That controller's last step reading.
    int ControllerStep(int panel) const;

    CMovenaDoc& doc_;
    CommandStationLink& link_;
    const int& sendEnabled_;
    TickClock& clock_;
    OneShotTimers& timers_;
    MessageSink& messages_;
    DeskStatus& status_;
    DeskPanels& panels_;
    DeskControllers controllers_;
    std::vector<DeskListener*> listeners_;

    bool disableWaitForDpAnswer_ = false;
    RefreshSchedule refresh_;
    // Each slot's tick of its last hand-over, send or stop: when it is due for a refresh.
    std::array<uint32_t, PanelCount> lastSend_{};
    PanelMomentum momentum_;
    // Stopped by stop all while a controller drove the panel: held at step 0 until that
    // controller reads 0.
    std::array<bool, PanelCount> heldAtZero_{};
    // For each batch of stops on its way to the wire, the panels that wait for their controller
    // to come back to 0; the notice says so once the stops have gone out. A single loco's stop
    // (NoNotice) gets no notice.
    std::deque<int> stopsWaitingForZero_;
    static constexpr int NoNotice = -1;
    // The panel's loco was stopped by StopLoco while a dialog held the line, and nothing has
    // been sent for the panel since.
    std::array<bool, PanelCount> stoppedWhileHeld_{};
    int topSpeed_ = MaxSpeedStep;
    int highestFunction_ = 0;
    bool switchesPower_ = false;
    TrackPower power_ = TrackPower::Unknown;
    // Who the station said it is ("DCC-EX 5.6.0, MEGA, ..."); empty until it did.
    std::string stationName_;
    void ShowStation();
    std::unique_ptr<LinkSender> ownSender_;
    LinkSender* sender_ = nullptr;
};
