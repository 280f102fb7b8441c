// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottlesession.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "remoteclient.h"
#include "remotedesk.h"
#include "remotespeed.h"
#include "withrottlecommand.h"

namespace {
constexpr std::string_view Separator = "<;>";
// Roster entries and function labels are each introduced by this mark; fields of an entry
// are parted by the second.
constexpr std::string_view EntryMark = "]\\[";
constexpr std::string_view FieldMark = "}|{";
// The one function this wire carries.
constexpr int LightFunction = 0;
constexpr const char* LightLabel = "Licht";
// 14 speed steps, as the phone's step-mode code says it, and 128 (0..126 and stop).
constexpr const char* FourteenSteps = "s8";
constexpr const char* FineSteps = "s1";
constexpr const char* Version = "VN2.0";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
        text.replace(at, from.size(), to);
        at += to.size();
    }
    return text;
}
}  // namespace

WiThrottleSession::WiThrottleSession(CRemoteDesk& desk, Settings settings, LineSink sink,
                                     int64_t nowMs)
    : desk_(desk),
      settings_(std::move(settings)),
      sink_(std::move(sink)),
      client_(std::make_unique<RemoteClient>(desk, static_cast<RemoteObserver*>(this))),
      connectedAt_(nowMs),
      lastHeard_(nowMs) {}

WiThrottleSession::~WiThrottleSession() = default;

void WiThrottleSession::Greet() {
    Send(Version);
    Send(std::string("HT") + ServerType);
    Send(std::string("Ht") + ServerDescription);
    const std::vector<RosterEntry> roster = desk_.Roster();
    std::string list = "RL" + std::to_string(roster.size());
    for (const RosterEntry& entry : roster) {
        list += std::string(EntryMark) + FieldText(entry.Name) + std::string(FieldMark) +
                std::to_string(entry.Address) + std::string(FieldMark) + (entry.IsLong ? "L" : "S");
    }
    Send(list);
    Send(PowerLine());
    if (settings_.WebPort > 0) Send("PW" + std::to_string(settings_.WebPort));
    Send("*" + std::to_string(settings_.HeartbeatSeconds));
}

void WiThrottleSession::OnLine(std::string_view line, int64_t nowMs) {
    lastHeard_ = nowMs;
    lapsed_ = false;
    const WiThrottleCommand command = WiThrottleCommand::Parse(line);
    using Kind = WiThrottleCommand::Kind;
    switch (command.kind) {
        case Kind::Name:
            deviceName_ = FieldText(command.text.substr(0, MaxDeviceText));
            // Some throttles send their name again and again as their keep-alive: only the
            // first is answered; their locos drive on.
            if (!nameAnswered_) {
                nameAnswered_ = true;
                Send("*" + std::to_string(settings_.HeartbeatSeconds));
            }
            named_ = true;
            break;
        case Kind::DeviceId:
            deviceId_ = command.text.substr(0, MaxDeviceText);
            named_ = true;
            break;
        case Kind::HeartbeatStart:
            monitored_ = true;
            break;
        case Kind::HeartbeatStop:
            monitored_ = false;
            break;
        case Kind::Heartbeat:
            break;
        case Kind::Quit:
            client_->ReleaseAll();
            throttles_.clear();
            quit_ = true;
            break;
        case Kind::Power:
            OnPower(command);
            break;
        case Kind::Acquire:
            OnAcquire(command);
            break;
        case Kind::Release:
            OnRelease(command);
            break;
        case Kind::Action:
            OnAction(command);
            break;
        case Kind::Unknown:
            break;
    }
}

void WiThrottleSession::Tick(int64_t nowMs) {
    if (!monitored_ || lapsed_ || quit_) return;
    if (nowMs - lastHeard_ < static_cast<int64_t>(settings_.HeartbeatSeconds) * 1000) return;
    lapsed_ = true;
    if (StopOwnLocos()) Alert(HeartbeatText(settings_.HeartbeatSeconds));
}

WiThrottleSession::Verdict WiThrottleSession::Watch(int64_t nowMs) const {
    if (quit_) return Verdict::Keep;
    if (!named_ && nowMs - connectedAt_ >= NameWithinMs) return Verdict::Unnamed;
    const int64_t silentFor = monitored_
                                  ? 2 * static_cast<int64_t>(settings_.HeartbeatSeconds) * 1000
                                  : SilentUnwatchedMs;
    if (nowMs - lastHeard_ >= silentFor) return Verdict::Silent;
    return Verdict::Keep;
}

void WiThrottleSession::Dropped() {
    if (quit_) return;
    StopOwnLocos();
    // Stopped once: a session kept for the device's return does not stop them again.
    lapsed_ = true;
}

bool WiThrottleSession::StopOwnLocos() {
    if (client_->Dropped().empty()) return false;
    // The phone's own throttles learn the stop like everyone else.
    for (auto& [throttle, locos] : throttles_) {
        for (auto& [address, held] : locos) {
            if (const auto now = client_->Loco(address)) TellChanges(throttle, held, *now);
        }
    }
    return true;
}

void WiThrottleSession::TakeOver(WiThrottleSession& earlier) {
    for (const auto& [throttle, locos] : earlier.throttles_) {
        for (const auto& [address, held] : locos) {
            if (!client_->Acquire(address).Done()) continue;
            Held& mine = throttles_[throttle][address];
            mine.key = held.key;
            mine.told = *client_->Loco(address);
            ReplyAcquired(throttle, mine);
        }
    }
    earlier.client_->ReleaseAll();
    earlier.throttles_.clear();
}

unsigned WiThrottleSession::Panels() const {
    unsigned panels = 0;
    for (const RemoteLoco& loco : client_->Held()) {
        if (const auto now = client_->Loco(loco.Address)) panels |= 1U << now->Panel;
    }
    return panels;
}

bool WiThrottleSession::HoldsAny() const { return !client_->Held().empty(); }

int WiThrottleSession::StepOfSpeed(int value) {
    return RemoteSpeed::StepOfFraction(static_cast<double>(value) / MaxSpeedValue);
}

int WiThrottleSession::SpeedOfValue(int value, int topSpeed) {
    return RemoteSpeed::SpeedOfFraction(static_cast<double>(value) / MaxSpeedValue, topSpeed);
}

int WiThrottleSession::ValueOfSpeed(int speed, int topSpeed) {
    return static_cast<int>(
        std::lround(RemoteSpeed::FractionOfSpeed(speed, topSpeed) * MaxSpeedValue));
}

std::string WiThrottleSession::HeartbeatText(int seconds) {
    return "Seit " + std::to_string(seconds) +
           " s nichts von diesem Handy gehört: seine Loks wurden angehalten.";
}

std::string WiThrottleSession::TooManyText(int most) {
    return "Schon " + std::to_string(most) + " Handys verbunden: mehr nimmt das Pult nicht an.";
}

std::string WiThrottleSession::StoppedAllText() {
    return "Alle Loks wurden am Pult angehalten.";
}

std::string WiThrottleSession::LostText(int address, int panel) {
    // The panel may have taken another loco, or none: a loco it drove twice, or one the
    // station now on the line cannot drive.
    return "Lok " + std::to_string(address) + " ist abgegeben: Regler " +
           std::to_string(panel + 1) + " am Pult fährt sie nicht mehr.";
}

std::string WiThrottleSession::UnknownNameText() {
    return "Diese Lok steht nicht in der Lokliste des Pults.";
}

std::string WiThrottleSession::OnlyLightText() {
    return "Hier gibt es nur das Licht (F0): andere Funktionen haben keine Wirkung.";
}

std::string WiThrottleSession::FieldText(std::string_view text) {
    std::string safe(text);
    std::replace(safe.begin(), safe.end(), '\r', ' ');
    std::replace(safe.begin(), safe.end(), '\n', ' ');
    safe = ReplaceAll(std::move(safe), EntryMark, "] [");
    safe = ReplaceAll(std::move(safe), FieldMark, "} {");
    return ReplaceAll(std::move(safe), Separator, "< >");
}

void WiThrottleSession::Send(const std::string& line) {
    if (sink_) sink_(line);
}

void WiThrottleSession::Alert(const std::string& text) { Send("HM" + FieldText(text)); }

void WiThrottleSession::Refuse(const std::string& reason) {
    if (reason == lastRefusal_ && lastHeard_ - lastRefusalAt_ < RefusalRepeatMs) return;
    lastRefusal_ = reason;
    lastRefusalAt_ = lastHeard_;
    Alert(reason);
}

std::string WiThrottleSession::Prefix(char throttle, const std::string& key) const {
    return std::string("M") + throttle + "A" + key + std::string(Separator);
}

bool WiThrottleSession::CarriesFunctions() const { return desk_.HighestFunction() > 0; }

std::string WiThrottleSession::FunctionLabels(int address) const {
    std::string labels = std::string(EntryMark) + LightLabel;
    // A function without a label is named by its number, so the phone shows a key for it.
    for (int n = 1; n <= desk_.HighestFunction(); ++n) {
        const std::string label = desk_.FunctionLabel(address, n);
        labels += std::string(EntryMark) + (label.empty() ? "F" + std::to_string(n) : FieldText(label));
    }
    return labels;
}

std::string WiThrottleSession::FunctionState(int function, bool on) {
    return std::string("F") + (on ? "1" : "0") + std::to_string(function);
}

std::string WiThrottleSession::SpeedLine(const RemoteLoco& loco) const {
    const int top = desk_.TopSpeed();
    return "V" + std::to_string(ValueOfSpeed(loco.Speed(top), top));
}

std::string WiThrottleSession::PowerLine() const {
    switch (desk_.Power()) {
        case TrackPower::On:
            return "PPA1";
        case TrackPower::Off:
            return "PPA0";
        case TrackPower::Unknown:
            break;
    }
    return "PPA2";
}

void WiThrottleSession::OnPower(const WiThrottleCommand& command) {
    // A station without a power command leaves the phone's switch without effect, as before.
    if (!desk_.SwitchesTrackPower()) return;
    const RemoteOutcome outcome = desk_.SetTrackPower(command.value == 1);
    if (!outcome.Done()) Refuse(outcome.Refusal);
}

void WiThrottleSession::OnAcquire(const WiThrottleCommand& command) {
    int address = command.address;
    if (command.byName) {
        const std::optional<int> named = desk_.AddressNamed(command.text);
        if (!named) {
            Alert(UnknownNameText());
            return;
        }
        address = *named;
    } else if (const std::string refused = desk_.FormRefusal(address, command.key.front() == 'L');
               !refused.empty()) {
        Refuse(refused);
        return;
    }
    const RemoteOutcome outcome = client_->Acquire(address);
    if (!outcome.Done()) {
        Refuse(outcome.Refusal);
        return;
    }
    Held& held = throttles_[command.throttle][address];
    held.key = command.key;
    held.told = *client_->Loco(address);
    ReplyAcquired(command.throttle, held);
}

void WiThrottleSession::ReplyAcquired(char throttle, const Held& held) {
    const RemoteLoco& loco = held.told;
    Send(std::string("M") + throttle + "+" + held.key + std::string(Separator));
    Send(std::string("M") + throttle + "L" + held.key + std::string(Separator) +
         FunctionLabels(loco.Address));
    const std::string prefix = Prefix(throttle, held.key);
    Send(prefix + FunctionState(LightFunction, loco.Light));
    for (int n = 1; n <= desk_.HighestFunction(); ++n) {
        Send(prefix + FunctionState(n, (loco.Functions >> n & 1u) != 0));
    }
    Send(prefix + SpeedLine(loco));
    Send(prefix + "R" + (loco.Forward ? "1" : "0"));
    Send(prefix + (desk_.TopSpeed() > RemoteSpeed::MaxStep ? FineSteps : FourteenSteps));
}

void WiThrottleSession::OnRelease(const WiThrottleCommand& command) {
    const auto throttle = throttles_.find(command.throttle);
    if (throttle == throttles_.end()) return;
    std::vector<int> addresses;
    for (const auto& [address, held] : throttle->second) {
        if (command.key == "*" || address == command.address) addresses.push_back(address);
    }
    for (int address : addresses) {
        const std::string key = throttle->second[address].key;
        throttle->second.erase(address);
        if (!HeldElsewhere(address, command.throttle)) client_->Release(address);
        Send(std::string("M") + command.throttle + "-" + key + std::string(Separator));
    }
    if (throttle->second.empty()) throttles_.erase(throttle);
}

void WiThrottleSession::OnAction(const WiThrottleCommand& command) {
    const auto throttle = throttles_.find(command.throttle);
    if (throttle == throttles_.end()) return;
    std::vector<int> addresses;
    for (const auto& [address, held] : throttle->second) {
        if (command.key == "*" || address == command.address) addresses.push_back(address);
    }
    for (int address : addresses) Act(command, command.throttle, address);
}

void WiThrottleSession::Act(const WiThrottleCommand& command, char throttle, int address) {
    using A = WiThrottleCommand::Act;
    RemoteOutcome outcome;
    Held& held = throttles_[throttle][address];
    const std::string prefix = Prefix(throttle, held.key);
    switch (command.act) {
        case A::Speed:
            outcome = client_->SetSpeed(address, SpeedOfValue(command.value, desk_.TopSpeed()));
            break;
        case A::Direction:
            outcome = client_->SetForward(address, command.value == 1);
            break;
        case A::FunctionPress:
            // The light switches on each press, as the desk's light key does; the other
            // functions latch or act while pressed as the roster says. A station that has
            // only the light leaves the rest without effect, which the phone hears once.
            if (command.function == LightFunction) {
                outcome = client_->ToggleLight(address);
            } else if (CarriesFunctions()) {
                outcome = client_->PressFunction(address, command.function);
            } else if (!onlyLightTold_) {
                onlyLightTold_ = true;
                Alert(OnlyLightText());
            }
            break;
        case A::FunctionRelease:
            if (command.function != LightFunction && CarriesFunctions()) {
                outcome = client_->ReleaseFunction(address, command.function);
            }
            break;
        case A::FunctionForce:
            if (command.function == LightFunction || CarriesFunctions()) {
                outcome = client_->SetFunction(address, command.function, command.value == 1);
            }
            break;
        case A::EmergencyStop:
            outcome = client_->EmergencyStop(address);
            break;
        case A::Idle:
            outcome = client_->Idle(address);
            break;
        case A::QuerySpeed:
            Send(prefix + SpeedLine(held.told));
            return;
        case A::QueryDirection:
            Send(prefix + "R" + (held.told.Forward ? "1" : "0"));
            return;
        case A::QuerySteps:
        case A::SpeedSteps:
            // The steps are fixed: the phone is told so.
            Send(prefix + (desk_.TopSpeed() > RemoteSpeed::MaxStep ? FineSteps : FourteenSteps));
            return;
        case A::None:
            return;
    }
    if (!outcome.Done()) {
        Refuse(outcome.Refusal);
        return;
    }
    Sync(address, throttle);
}

void WiThrottleSession::Sync(int address, std::optional<char> acting) {
    const std::optional<RemoteLoco> now = client_->Loco(address);
    if (!now) return;
    for (auto& [throttle, locos] : throttles_) {
        const auto held = locos.find(address);
        if (held == locos.end()) continue;
        if (throttle == acting) {
            held->second.told = *now;
        } else {
            TellChanges(throttle, held->second, *now);
        }
    }
}

void WiThrottleSession::TellChanges(char throttle, Held& held, const RemoteLoco& now) {
    const std::string prefix = Prefix(throttle, held.key);
    if (now.Light != held.told.Light) Send(prefix + FunctionState(LightFunction, now.Light));
    for (int n = 1; n <= desk_.HighestFunction(); ++n) {
        const bool on = (now.Functions >> n & 1u) != 0;
        if (on != ((held.told.Functions >> n & 1u) != 0)) Send(prefix + FunctionState(n, on));
    }
    if (now.FineSpeed != held.told.FineSpeed || now.Step != held.told.Step) {
        Send(prefix + SpeedLine(now));
    }
    if (now.Forward != held.told.Forward) Send(prefix + "R" + (now.Forward ? "1" : "0"));
    held.told = now;
}

bool WiThrottleSession::HeldElsewhere(int address, char except) const {
    for (const auto& [throttle, locos] : throttles_) {
        if (throttle != except && locos.contains(address)) return true;
    }
    return false;
}

void WiThrottleSession::LocoChanged(const RemoteLoco& loco) { Sync(loco.Address, std::nullopt); }

void WiThrottleSession::LocoLost(int address) {
    int panel = -1;
    for (auto it = throttles_.begin(); it != throttles_.end();) {
        const auto held = it->second.find(address);
        if (held != it->second.end()) {
            panel = held->second.told.Panel;
            Send(std::string("M") + it->first + "-" + held->second.key + std::string(Separator));
            it->second.erase(held);
        }
        it = it->second.empty() ? throttles_.erase(it) : std::next(it);
    }
    if (panel >= 0) Alert(LostText(address, panel));
}

void WiThrottleSession::DeskStoppedAll() {
    if (HoldsAny()) Alert(StoppedAllText());
}

void WiThrottleSession::PowerChanged() { Send(PowerLine()); }
