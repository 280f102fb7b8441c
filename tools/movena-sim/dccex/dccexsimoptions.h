// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "simlineoptions.h"

// The simulator's command line with --family dcc-ex (the family switch itself is taken off
// before these are read): the shared options and the station's own.
struct DccExSimOptions : SimLineOptions {
    int BootMs = 1500;  // --reset-delay (8000 with --long-boot unless given)
    bool BootMsGiven = false;
    bool NoReset = false;            // --no-reset
    bool LongBoot = false;           // --long-boot
    std::string Firmware = "5.6.0";  // --firmware
    int ProgTimePercent = 100;       // --prog-time
    int Capacity = 50;               // --capacity
    bool MuteDecoder = false;        // --mute-decoder
    bool NoProgTrack = false;        // --no-prog-track
};

constexpr int DccExLongBootMs = 8000;
constexpr int DccExMaxBootMs = 60'000;

// False with a one-line message naming the bad argument.
bool ParseDccExSimOptions(const std::vector<std::string>& args, DccExSimOptions& options,
                          std::string& error);

std::string DccExSimHelpText();
