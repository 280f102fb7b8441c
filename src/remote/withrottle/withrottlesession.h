// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "remoteobserver.h"

class CRemoteDesk;
class RemoteClient;
struct WiThrottleCommand;

// One phone speaking the WiThrottle-compatible protocol, without the socket: lines in, lines
// out (without their line end). It holds the phone's throttles (one character each, every one
// holding locos by the key the phone named them with), answers as the phone expects, pushes
// every change of a held loco, and stops the phone's locos when a monitored heartbeat lapses.
// It says when its connection is to be closed: unnamed too long, or silent too long. Time comes
// in as milliseconds of a steady clock.
//
// A lapse or a drop stops only the locos nobody else has driven since this phone last drove or
// took them (the session core's drop rule): a loco another phone, a browser or the desk drives
// now runs on.
class WiThrottleSession : private RemoteObserver {
public:
    using LineSink = std::function<void(const std::string& line)>;

    struct Settings {
        std::string Name = "Movena";
        int HeartbeatSeconds = 10;
        // The browser server's port, told in the greeting for the apps' web view; 0: off.
        int WebPort = 0;
    };
    // What the connection is to do now.
    enum class Verdict {
        Keep,
        // No N or HU line within NameWithinMs.
        Unnamed,
        // Silent past twice its heartbeat, or past SilentUnwatchedMs without heartbeat: dropped.
        Silent,
    };
    // Speed on this wire is 0..126; the desk has steps 0..14.
    static constexpr int MaxSpeedValue = 126;
    static constexpr int SpeedValuePerStep = 9;
    // The longest device name and id kept; a phone's own texts are cut there.
    static constexpr std::size_t MaxDeviceText = 64;
    // The same refusal is not repeated within this time.
    static constexpr int64_t RefusalRepeatMs = 3000;
    // A connection names itself (N or HU) within this time after it opened.
    static constexpr int64_t NameWithinMs = 10 * 1000;
    // A phone without heartbeat that says nothing for this long is gone.
    static constexpr int64_t SilentUnwatchedMs = 60 * 1000;
    // The server as the greeting describes it.
    static constexpr const char* ServerType = "Movena";
    static constexpr const char* ServerDescription = "Movena 1.0";

    WiThrottleSession(CRemoteDesk& desk, Settings settings, LineSink sink, int64_t nowMs);
    ~WiThrottleSession() override;
    WiThrottleSession(const WiThrottleSession&) = delete;
    WiThrottleSession& operator=(const WiThrottleSession&) = delete;

    // What a phone gets on connect: version, server type and description, roster, power state,
    // the browser server's port when it runs, heartbeat interval.
    void Greet();
    void OnLine(std::string_view line, int64_t nowMs);
    // Stops the phone's locos once a monitored phone has been silent for the interval.
    void Tick(int64_t nowMs);
    // Whether the connection stays open.
    Verdict Watch(int64_t nowMs) const;
    // The connection ended without Q (closed, reset, silent too long, closed for misbehaving):
    // the phone's locos that nobody else drove since stop at once; the session keeps them for
    // a return of the same device.
    void Dropped();
    // The connection is gone: nothing more is written. The session keeps its locos (and its
    // heartbeat) until it is taken over or dropped.
    void Detach() { sink_ = nullptr; }
    // The phone's locos come to this session from one of the same device that lost its
    // connection; the phone is told of each as if it had just acquired it.
    void TakeOver(WiThrottleSession& earlier);

    bool QuitAsked() const { return quit_; }
    // The phone has said who it is (N or HU).
    bool Named() const { return named_; }
    bool Monitored() const { return monitored_; }
    bool HeartbeatLapsed() const { return lapsed_; }
    const std::string& DeviceId() const { return deviceId_; }
    const std::string& DeviceName() const { return deviceName_; }
    // The panels this phone's locos are in, bit i for panel i.
    unsigned Panels() const;
    bool HoldsAny() const;

    // Speed value to step: 0 stops, anything above 0 runs at least step 1, 126 is step 14.
    static int StepOfSpeed(int value);
    // Speed value to a speed of the station's range 0..topSpeed (the step where it has 14).
    static int SpeedOfValue(int value, int topSpeed);
    // A speed of the station's range as the phone's speed value.
    static int ValueOfSpeed(int speed, int topSpeed);
    // The phone's HM texts.
    static std::string HeartbeatText(int seconds);
    static std::string TooManyText(int most);
    static std::string StoppedAllText();
    static std::string LostText(int address, int panel);
    static std::string UnknownNameText();
    static std::string OnlyLightText();
    // A text made safe for the roster and the HM line: no line ends, no field separators.
    static std::string FieldText(std::string_view text);

private:
    struct Held {
        std::string key;
        RemoteLoco told;
    };
    using Throttle = std::map<int, Held>;  // by address

    void Send(const std::string& line);
    void Alert(const std::string& text);
    // A refusal: a slider that keeps sending while the desk is busy gets the reason once, not
    // with every step.
    void Refuse(const std::string& reason);
    void OnAcquire(const WiThrottleCommand& command);
    void OnRelease(const WiThrottleCommand& command);
    void OnAction(const WiThrottleCommand& command);
    void Act(const WiThrottleCommand& command, char throttle, int address);
    void ReplyAcquired(char throttle, const Held& held);
    // Tells every throttle holding the address what changed, except `acting` (when given),
    // which asked for the change itself and only remembers it.
    void Sync(int address, std::optional<char> acting);
    void TellChanges(char throttle, Held& held, const RemoteLoco& now);
    bool HeldElsewhere(int address, char except) const;
    // Stops the locos nobody else drove since this phone did and tells its throttles; true
    // when any stopped.
    bool StopOwnLocos();
    std::string Prefix(char throttle, const std::string& key) const;
    // The station carries functions beyond the light: the phone gets all of them.
    bool CarriesFunctions() const;
    // The function list of the acquire's reply: the light alone, or every function the station
    // carries with its label in the roster.
    std::string FunctionLabels(int address) const;
    // "F1nn" or "F0nn": function nn on or off.
    static std::string FunctionState(int function, bool on);
    std::string SpeedLine(const RemoteLoco& loco) const;
    std::string PowerLine() const;
    void OnPower(const WiThrottleCommand& command);

    // RemoteObserver
    void LocoChanged(const RemoteLoco& loco) override;
    void LocoLost(int address) override;
    void DeskStoppedAll() override;
    void PowerChanged() override;

    CRemoteDesk& desk_;
    Settings settings_;
    LineSink sink_;
    std::unique_ptr<RemoteClient> client_;
    std::map<char, Throttle> throttles_;
    std::string deviceId_;
    std::string deviceName_;
    int64_t connectedAt_;
    int64_t lastHeard_;
    std::string lastRefusal_;
    int64_t lastRefusalAt_ = 0;
    bool monitored_ = false;
    bool lapsed_ = false;
    bool quit_ = false;
    bool named_ = false;
    bool nameAnswered_ = false;
    // A phone is told once that only the light exists here, not at every press.
    bool onlyLightTold_ = false;
};
