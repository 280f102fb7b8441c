// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexpowertracker.h"

namespace {

using State = DccExPowerTracker::State;

State Of(bool on) { return on ? State::On : State::Off; }

}  // namespace

// Assigning a fresh tracker restores every default: main and prog unknown, not joined, not per
// output, all outputs unknown, and the modes back to A=MAIN, B=PROG, with the rest empty.
void DccExPowerTracker::Reset() { *this = DccExPowerTracker(); }

bool DccExPowerTracker::Apply(const DccExStationEvent& event) {
    const State before = main_;
    if (event.What == DccExStationEvent::Kind::TrackMode) {
        // Track[0] - 'A' maps letters A..H to indexes 0..7, so the event's track must start with a
        // letter in that range.
        modes_[static_cast<size_t>(event.Track[0] - 'A')] = event.Mode;
        // Before the first per-output line a mode change is only stored, and main cannot change
        // here.
        if (perOutput_) FromOutputs();
        return main_ != before;
    }
    if (event.What != DccExStationEvent::Kind::Power) return false;

    const State state = Of(event.On);
    const std::string& track = event.Track;
    if (track.empty()) {
        // <p0> or <p1>: the whole station.
        main_ = prog_ = state;
        for (State& output : outputs_) {
            if (output != State::Unknown) output = state;
        }
        // A whole-station off ends JOIN; a whole-station on leaves joined_ as it was.
        if (!event.On) joined_ = false;
    } else if (track == "MAIN") {
        main_ = state;
    } else if (track == "JOIN") {
        main_ = prog_ = state;
        joined_ = event.On;
    } else if (track == "PROG") {
        prog_ = state;
        // Older versions say only this line when the programming track alone has power.
        if (!perOutput_ && event.On) {
            main_ = State::Off;
            joined_ = false;
        }
    } else {
        // Any other track word counts as an output letter. From here on power follows the outputs,
        // so a later <p1 PROG> no longer forces main off.
        perOutput_ = true;
        outputs_[static_cast<size_t>(track[0] - 'A')] = state;
        FromOutputs();
    }
    return main_ != before;
}

void DccExPowerTracker::FromOutputs() {
    // Main has power when any output in a main mode has; off only when every one known is off.
    auto summary = [&](auto isMode) {
        bool anyOn = false;
        bool anyOff = false;
        for (int i = 0; i < Outputs; ++i) {
            if (!isMode(modes_[static_cast<size_t>(i)])) continue;
            anyOn = anyOn || outputs_[static_cast<size_t>(i)] == State::On;
            anyOff = anyOff || outputs_[static_cast<size_t>(i)] == State::Off;
        }
        return anyOn ? State::On : anyOff ? State::Off : State::Unknown;
    };
    const State main = summary([](const std::string& mode) { return mode.starts_with("MAIN"); });
    const State prog = summary([](const std::string& mode) { return mode == "PROG"; });
    if (main != State::Unknown) main_ = main;
    if (prog != State::Unknown) prog_ = prog;
    // Joined can hold only while main has power.
    if (main_ != State::On) joined_ = false;
}
