// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

#include "dccexstationevent.h"

// Track power as the station reports it, from every form of power line there is: the single
// lines of older versions (<p1>, <p1 MAIN>, <p1 PROG>, <p1 JOIN>) and the per-output lines of
// newer ones (<p1 A> ... with a summary line), in any order. Power is unknown until the
// station has said something about it.
class DccExPowerTracker {
public:
    enum class State { Unknown, Off, On };
    static constexpr int Outputs = 8;  // track letters A to H

    // Takes a power or track mode line (anything else is left alone); true when the main
    // track's state changed.
    bool Apply(const DccExStationEvent& event);
    // Back to unknown, e.g. after the station rebooted or the line was opened again.
    void Reset();

    State Main() const { return main_; }
    State Prog() const { return prog_; }
    bool Joined() const { return joined_; }

private:
    void FromOutputs();

    State main_ = State::Unknown;
    State prog_ = State::Unknown;
    bool joined_ = false;
    // Once the station reports per output, main is whatever its main outputs are.
    bool perOutput_ = false;
    std::array<State, Outputs> outputs_{};
    // Until the station says otherwise, A drives the main track and B the programming track.
    std::array<std::string, Outputs> modes_{"MAIN", "PROG"};
};
