// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A loco as a remote throttle sees it: where it is driven and how it runs.
struct RemoteLoco {
    int Address = 0;
    int Panel = -1;  // 0..7
    int Step = 0;    // 0..14
    bool Forward = true;
    bool Light = true;

    bool operator==(const RemoteLoco&) const = default;
};

// One entry of the roster a remote throttle may pick from.
struct RosterEntry {
    int Address = 0;
    std::string Name;  // UTF-8, never empty

    bool operator==(const RosterEntry&) const = default;
};

// The answer to a remote throttle's request: done, or refused with a reason the operator of
// the remote throttle can read (German, one line).
struct RemoteOutcome {
    std::string Refusal;

    bool Done() const { return Refusal.empty(); }
    static RemoteOutcome Refused(std::string reason) { return {std::move(reason)}; }
};
