// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "remoteloco.h"

class CMovenaDoc;
class CThrottleDesk;

// One function key of a panel's loco as a browser shows it.
struct WebFunction {
    int Number = 0;     // 0 is the light
    std::string Label;  // UTF-8; the roster's, or "Licht" for F0; empty when it has none
    bool Momentary = false;
    bool On = false;

    bool operator==(const WebFunction&) const = default;
};

// A throttle panel as a browser shows it: its loco with name, and how it runs.
struct WebPanelState {
    int Panel = 0;    // 0..7
    int Address = 0;  // 0: the panel drives no loco
    std::string Name;  // UTF-8; empty when the panel drives no loco
    int Step = 0;     // 0..14
    bool Forward = true;
    bool Light = true;
    // As the desk's display shows it: between two steps' values at a speed between them.
    int Kmh = 0;
    // F0..F<highest> where the station carries functions beyond the light; else none.
    std::vector<WebFunction> Functions;

    bool operator==(const WebPanelState&) const = default;
};

// A loco of the roster with what a browser shows of it.
struct WebRosterLoco {
    int Address = 0;
    std::string Name;
    bool IsLong = false;
    bool HasPicture = false;
    // The light as its panel has it; off for a loco no panel drives (nothing to tell).
    bool Light = false;
    std::array<int, 15> Kmh{};
    // F1..F<highest> where the station carries them: label and whether momentary (On as the
    // panel has it, off for a loco no panel drives).
    std::vector<WebFunction> Functions;

    bool operator==(const WebRosterLoco&) const = default;
};

// The name a loco goes by: its roster name, or "Lok <address>" when it has none (as the
// session core names it in the roster).
std::string LocoDisplayName(const CMovenaDoc& doc, int address);
// The panel as the desk drives it (its km/h is the desk's, fine speeds included);
// highestFunction: what the station carries (0: the light alone, no function keys).
WebPanelState ReadPanelState(const CThrottleDesk& desk, const CMovenaDoc& doc, int panel,
                             int highestFunction = 0);
// The roster entries with their km/h table; hasPicture tells whether a loco's picture exists.
// highestFunction: what the station carries (0: the light alone).
std::vector<WebRosterLoco> ReadRoster(const std::vector<RosterEntry>& roster,
                                      const CMovenaDoc& doc,
                                      const std::function<bool(int address)>& hasPicture,
                                      int highestFunction = 0);
