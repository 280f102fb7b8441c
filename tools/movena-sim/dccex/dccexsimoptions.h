// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The simulator's command line with --family dcc-ex (the family switch itself is taken off
// before these are read).
struct DccExSimOptions {
    std::string LinkPath;     // --link
    std::string DevicePath;   // --device
    std::string LogPath;      // --log
    std::string ControlPath;  // --control
    int ReplugMs = 0;         // --replug
    int BootMs = 1500;        // --reset-delay (8000 with --long-boot unless given)
    bool BootMsGiven = false;
    bool NoReset = false;                            // --no-reset
    bool LongBoot = false;                           // --long-boot
    std::string Firmware = "5.6.0";                  // --firmware
    int ProgTimePercent = 100;                       // --prog-time
    int Capacity = 50;                               // --capacity
    bool MuteDecoder = false;                        // --mute-decoder
    bool NoProgTrack = false;                        // --no-prog-track
    std::vector<std::pair<int, uint8_t>> CvPresets;  // --cv CV=VALUE
    bool Help = false;
};

constexpr int DccExLongBootMs = 8000;
constexpr int DccExMaxBootMs = 60'000;

// False with a one-line message naming the bad argument.
bool ParseDccExSimOptions(const std::vector<std::string>& args, DccExSimOptions& options,
                          std::string& error);

std::string DccExSimHelpText();
