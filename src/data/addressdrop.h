// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "addressrange.h"

// What a station family's address range left out of the roster and the panels: definitions
// the family cannot drive (kept for the profile, no longer offered) and panels that drove such
// a loco and are empty now.
struct AddressDrop {
    struct Panel {
        int Index = 0;  // 0..7
        int Address = 0;
        bool operator==(const Panel&) const = default;
    };
    std::vector<int> Definitions;  // ascending
    std::vector<Panel> Panels;     // by panel

    bool Empty() const { return Definitions.empty() && Panels.empty(); }
    bool operator==(const AddressDrop&) const = default;
};

// The operator's message about a drop, naming every address it left out; empty when nothing
// was dropped.
std::string AddressDropText(const AddressDrop& drop, const AddressRange& range);
