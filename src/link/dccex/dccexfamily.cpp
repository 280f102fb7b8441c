// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexfamily.h"

#include <vector>

#include "commandstationlink.h"
#include "dccexmessages.h"
#include "dccexstationevent.h"
#include "tickclock.h"

namespace {
// What one look at the line takes off at most; the rest waits for the next look.
constexpr int ReadChunk = 256;
constexpr int ReadsPerLook = 16;

uint32_t Since(uint32_t now, uint32_t then) { return now - then; }

LinkExchange::LineKind LineKindOf(DccExFrame::Kind kind) {
    switch (kind) {
        case DccExFrame::Kind::Reply:
            return LinkExchange::LineKind::Reply;
        case DccExFrame::Kind::Diagnostic:
            return LinkExchange::LineKind::Diagnostic;
        case DccExFrame::Kind::Stray:
            return LinkExchange::LineKind::Stray;
        case DccExFrame::Kind::Dropped:
            break;
    }
    return LinkExchange::LineKind::Dropped;
}

TrackPower PowerOf(DccExPowerTracker::State state) {
    switch (state) {
        case DccExPowerTracker::State::On:
            return TrackPower::On;
        case DccExPowerTracker::State::Off:
            return TrackPower::Off;
        case DccExPowerTracker::State::Unknown:
            break;
    }
    return TrackPower::Unknown;
}
}  // namespace

StationFamily::Outcome DccExFamily::SendState(CommandStationLink& link, int slot,
                                              const LocoState& state, bool awaitAnswer) {
    (void)slot;
    (void)awaitAnswer;
    Outcome outcome;
    // An empty panel is nothing to a station that has no slots of its own; nor is an address
    // it would refuse.
    if (!state.Occupied() || !Addresses().Holds(state.Address)) {
        outcome.sentTick = link.Ticks();
        return outcome;
    }
    Cab& cab = cabs_[state.Address];
    const int speed = state.Speed < 0 ? 0 : (state.Speed > MaxSpeed ? MaxSpeed : state.Speed);
    const int direction = state.Direction == 1 ? 1 : 0;
    const bool moved = !cab.known || cab.emergencyHeld || cab.state.Speed != speed ||
                       cab.state.Direction != direction;
    // A loco the station has not heard of gets its light's state; after that only changes.
    const uint32_t wanted = state.Functions & ((1u << (MaxFunction + 1)) - 1);
    const uint32_t changed = cab.known ? (cab.state.Functions ^ wanted)
                                       : (wanted | LocoState::LightFunction);
    if (moved) {
        WriteLine(link, DccExCommand::Throttle(state.Address, speed, direction));
        cab.lastSpeedTick = link.Ticks();
        cab.emergencyHeld = false;
    }
    for (int f = 0; f <= MaxFunction; ++f) {
        if ((changed >> f & 1u) == 0) continue;
        WriteLine(link, DccExCommand::Function(state.Address, f, (wanted >> f & 1u) != 0));
    }
    outcome.sentTick = link.Ticks();
    cab.known = true;
    cab.state = state;
    cab.state.Speed = speed;
    cab.state.Direction = direction;
    cab.state.Functions = wanted;
    if (moved || changed != 0) {
        cab.recent[cab.recentNext] = cab.state;
        cab.recentTick[cab.recentNext] = outcome.sentTick;
        cab.recentNext = (cab.recentNext + 1) % static_cast<int>(cab.recent.size());
    }
    if (link.DeviceGone()) outcome.answer = Answer::DeviceGone;
    return outcome;
}

uint8_t DccExFamily::StatusByte(const LocoState& state) const {
    return static_cast<uint8_t>(DccExSpeed::SpeedByte(state.Speed, state.Direction));
}

uint32_t DccExFamily::HoldMs(int slot, const LocoState& state, uint32_t now) {
    (void)slot;
    // A board that is starting would take the line for its boot loader's.
    if (!ready_) return StatusRepeatMs / 4;
    if (!state.Occupied()) return 0;
    const auto found = cabs_.find(state.Address);
    if (found == cabs_.end() || !found->second.known) return 0;
    const Cab& cab = found->second;
    const bool moves = cab.emergencyHeld || cab.state.Speed != state.Speed ||
                       cab.state.Direction != (state.Direction == 1 ? 1 : 0);
    // Functions go at once; only speed lines are paced.
    if (!moves) return 0;
    // Ticks are whole milliseconds, and a line may reach the station a little later than the
    // next one after it: a few milliseconds more keep the gap at the station at 100 ms or more.
    const uint32_t spacing = SpeedIntervalMs + SpeedSpacingMarginMs;
    const uint32_t elapsed = Since(now, cab.lastSpeedTick);
    return elapsed >= spacing ? 0 : spacing - elapsed;
}

void DccExFamily::BeginStopAll(CommandStationLink& link) {
    WriteLine(link, DccExCommand::EmergencyStopAll());
    // The station holds every loco in an emergency stop; each one's stop state follows from
    // the desk and goes out whatever the station reports meanwhile.
    for (auto& [address, cab] : cabs_) cab.emergencyHeld = true;
}

void DccExFamily::SetTrackPower(CommandStationLink& link, bool on) {
    WriteLine(link, DccExCommand::Power(on));
}

bool DccExFamily::WriteLine(CommandStationLink& link, const std::string& line) {
    const uint32_t now = link.Ticks();
    if (wrote_ && Since(now, lastWrite_) < LineGapMs) link.Pause(LineGapMs - Since(now, lastWrite_));
    const int sent = link.SendWhole(reinterpret_cast<const uint8_t*>(line.data()),
                                    static_cast<int>(line.size()));
    lastWrite_ = link.Ticks();
    wrote_ = true;
    return sent == 1;
}

bool DccExFamily::SendLine(CommandStationLink& link, const std::string& line) {
    return WriteLine(link, line);
}

bool DccExFamily::BeginProgramming(CommandStationLink& link, const DccExProgrammingRequest& request,
                                   uint32_t timeoutMs, DccExProgrammingWait::Done done) {
    if (programming_.Waiting()) return false;
    using End = DccExProgrammingWait::End;
    // A station that is gone or still starting cannot run it; a stop all that took the line
    // ended it before it began.
    const bool reachable = link.LinkOpen != 0 && !link.DeviceGone() && ready_;
    if (!reachable || !WriteLine(link, request.Line())) {
        const bool stopped = reachable && link.Interrupted;
        done({stopped ? End::Abandoned : End::ConnectionLost, {}});
        return true;
    }
    programming_.Begin(request, lastWrite_, timeoutMs, std::move(done));
    return true;
}

void DccExFamily::AbandonProgramming(CommandStationLink& link) {
    programming_.Abandon(link.Ticks());
}

void DccExFamily::AskStatus(CommandStationLink& link) {
    WriteLine(link, DccExCommand::Status());
    statusAskedAt_ = link.Ticks();
    statusAsked_ = true;
}

void DccExFamily::Forget() {
    // An operation under way on the programming track is never answered now.
    programming_.Lose();
    cabs_.clear();
    power_.Reset();
    reader_.Reset();
}

void DccExFamily::Listen(CommandStationLink& link, const Tell& tell) {
    const uint32_t now = link.Ticks();
    if (link.LinkOpen == 0 || link.DeviceGone()) {
        programming_.Lose();
        if (link.LinkOpen != 0) deviceWasGone_ = true;
        return;
    }
    if (!started_ || deviceWasGone_) {
        // Just opened, or back after the device vanished: the board has most likely reset.
        const bool cameBack = started_;
        started_ = true;
        deviceWasGone_ = false;
        ready_ = false;
        toldNotAnswering_ = false;
        statusAsked_ = false;
        waitingSince_ = now;
        Forget();
        if (cameBack) {
            StationEvent event;
            event.kind = StationEvent::Kind::Rebooted;
            event.power = TrackPower::Off;
            tell(event);
        }
    }

    std::vector<DccExFrame> frames;
    uint8_t chunk[ReadChunk];
    for (int look = 0; look < ReadsPerLook; ++look) {
        const int n = link.ReadArrived(chunk, ReadChunk);
        if (n <= 0) break;
        reader_.Feed(std::string_view(reinterpret_cast<const char*>(chunk), n), frames);
    }
    for (const DccExFrame& frame : frames) {
        // Every line the station sent is shown to a watching monitor, also those the desk does
        // not act on.
        link.ShowLine(LineKindOf(frame.What), frame.Text, frame.DroppedBytes);
        Take(link, frame, tell);
    }
    programming_.Check(link.Ticks());

    if (ready_) return;
    const uint32_t waited = Since(link.Ticks(), waitingSince_);
    // A board that did not reset stays silent until asked.
    if (waited >= BannerWaitMs &&
        (!statusAsked_ || Since(link.Ticks(), statusAskedAt_) >= StatusRepeatMs)) {
        AskStatus(link);
    }
    if (waited >= GiveUpMs && !toldNotAnswering_) {
        toldNotAnswering_ = true;
        StationEvent event;
        event.kind = StationEvent::Kind::NotAnswering;
        event.text = "Keine DCC-EX-Zentrale meldet sich (30 s ohne Antwort)";
        tell(event);
    }
}

void DccExFamily::Take(CommandStationLink& link, const DccExFrame& frame, const Tell& tell) {
    const DccExStationEvent event = DccExStationEvent::Decode(frame);
    // A result or refusal for the programming track is the programming's alone.
    if (programming_.Take(event, link.Ticks())) return;
    switch (event.What) {
        case DccExStationEvent::Kind::Loco:
            TakeLoco(event, link.Ticks(), tell);
            break;
        case DccExStationEvent::Kind::Power:
        case DccExStationEvent::Kind::TrackMode:
            if (power_.Apply(event)) {
                StationEvent told;
                told.kind = StationEvent::Kind::PowerChanged;
                told.power = PowerOf(power_.Main());
                tell(told);
            }
            break;
        case DccExStationEvent::Kind::Banner:
            TakeBanner(link, event, tell);
            break;
        case DccExStationEvent::Kind::ClassicBanner: {
            StationEvent told;
            told.kind = StationEvent::Kind::NotAnswering;
            told.text = "Die Zentrale spricht das ältere DCC++, nicht DCC-EX";
            tell(told);
            break;
        }
        case DccExStationEvent::Kind::Error: {
            StationEvent told;
            told.kind = StationEvent::Kind::Refused;
            tell(told);
            break;
        }
        case DccExStationEvent::Kind::Forgotten:
            cabs_.erase(event.Cab);
            break;
        default:
            // Diagnostics, stray text and lines the desk does not use are the traffic
            // monitor's only.
            break;
    }
}

bool DccExFamily::IsEcho(const Cab& cab, const LocoState& state, uint32_t now) const {
    if (cab.known && cab.state == state) return true;
    for (std::size_t i = 0; i < cab.recent.size(); ++i) {
        if (cab.recent[i].Occupied() && cab.recent[i] == state &&
            Since(now, cab.recentTick[i]) <= EchoWindowMs) {
            return true;
        }
    }
    return false;
}

void DccExFamily::TakeLoco(const DccExStationEvent& event, uint32_t now, const Tell& tell) {
    // The answer about a loco the station does not drive says nothing of its state.
    if (event.UnknownToStation() || event.Cab < 1) return;
    LocoState state;
    state.Address = event.Cab;
    state.Speed = event.EmergencyStopped ? 0 : event.Speed;
    state.Direction = event.Direction == 1 ? 1 : 0;
    state.Functions = event.Functions;
    Cab& cab = cabs_[event.Cab];
    const bool echo = IsEcho(cab, state, now);
    // What the station holds is what it said, sent by nobody.
    cab.known = true;
    cab.state = state;
    if (echo) return;
    StationEvent told;
    told.kind = StationEvent::Kind::LocoChanged;
    told.loco = state;
    told.emergencyStop = event.EmergencyStopped;
    tell(told);
}

void DccExFamily::TakeBanner(CommandStationLink& link, const DccExStationEvent& event,
                             const Tell& tell) {
    const bool answer = statusAsked_ && Since(link.Ticks(), statusAskedAt_) <= StatusAnswerMs;
    statusAsked_ = false;
    if (ready_ && !answer) {
        // Unasked: the station started anew and forgot every loco and its power.
        Forget();
        StationEvent told;
        told.kind = StationEvent::Kind::Rebooted;
        told.power = TrackPower::Off;
        tell(told);
    }
    const bool firstSight = !ready_;
    ready_ = true;
    StationEvent told;
    told.kind = StationEvent::Kind::Identified;
    told.text = "DCC-EX " + event.VersionText + ", " + event.Board + ", " + event.Driver;
    tell(told);
    // After its boot banner, the station is asked for its power state.
    if (firstSight && !answer) AskStatus(link);
}
