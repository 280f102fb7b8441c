// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simnumber.h"
#include "simulatedstation.h"

// The simulator's command line.
struct SimOptions {
    std::string LinkPath;     // --link: symlink kept pointing at the pseudo-terminal
    std::string DevicePath;   // --device: serve this serial device instead of a pseudo-terminal
    std::string LogPath;      // --log: one line per byte received or sent
    std::string ControlPath;  // --control: FIFO or polled plain file with control commands
    bool GapCheck = false;    // --gap-check
    bool Show = false;        // --show
    bool NoAnswer = false;    // --no-answer
    bool Help = false;        // --help
    uint8_t VersionByte = SimulatedStation::DefaultVersionByte;  // --version-byte
    std::optional<uint8_t> AnswerByte;  // --answer-byte: sent where "!" belongs
    int DelayMs = 0;                    // --delay
    int StrayBytes = 0;                 // --stray
    int ReplugMs = 0;  // --replug: after vanish, serve the line again this much later; 0 = exit
    std::vector<std::pair<int, uint8_t>> CvPresets;  // --cv CV=VALUE
};

constexpr int MaxDelayMs = 60'000;
constexpr int MaxStrayBytes = 65'536;
constexpr int MaxReplugMs = 60'000;

// "CV=VALUE", CV 1 to 1024, value 0 to 255.
std::optional<std::pair<int, uint8_t>> ParseCvAssignment(std::string_view text);

// False with a one-line message naming the bad argument.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

std::string SimHelpText();
