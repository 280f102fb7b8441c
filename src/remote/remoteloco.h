// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// A loco as a remote throttle sees it: where it is driven and how it runs.
struct RemoteLoco {
    int Address = 0;
    int Panel = -1;  // 0..7
    int Step = 0;    // 0..14
    bool Forward = true;
    bool Light = true;
    // The speed 0..126 on a station with 126 speeds (the step says it where it has 14: 0).
    int FineSpeed = 0;
    // Functions beyond the light the station carries: bit n is Fn (n >= 1); the light is Light.
    uint32_t Functions = 0;

    // The speed in a station's range 0..topSpeed.
    int Speed(int topSpeed) const { return topSpeed > 14 ? FineSpeed : Step; }

    bool operator==(const RemoteLoco&) const = default;
};

// One entry of the roster a remote throttle may pick from.
struct RosterEntry {
    int Address = 0;
    std::string Name;  // UTF-8, never empty
    // A long (four-digit) address, as the station sends it.
    bool IsLong = false;

    bool operator==(const RosterEntry&) const = default;
};

// The answer to a remote throttle's request: done, or refused with a reason the operator of
// the remote throttle can read (German, one line).
struct RemoteOutcome {
    std::string Refusal;

    bool Done() const { return Refusal.empty(); }
    static RemoteOutcome Refused(std::string reason) { return {std::move(reason)}; }
};
