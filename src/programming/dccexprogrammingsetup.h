// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

class DccExFamily;

// What the programming dialog needs to program through a DCC-EX station: the family on the
// line (none: the first family's dialog, as ever) and the locos the panels drive, which may be
// programmed on the main.
struct DccExProgrammingSetup {
    struct Loco {
        int address = 0;
        std::string name;  // UTF-8; empty when the roster has none
    };

    DccExFamily* family = nullptr;
    std::vector<Loco> locos;
};
