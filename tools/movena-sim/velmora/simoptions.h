// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "simlineoptions.h"
#include "simnumber.h"
#include "simulatedstation.h"

// The simulator's command line for the first family: the shared options and its own.
struct SimOptions : SimLineOptions {
    bool GapCheck = false;                                       // --gap-check
    bool Show = false;                                           // --show
    bool NoAnswer = false;                                       // --no-answer
    uint8_t VersionByte = SimulatedStation::DefaultVersionByte;  // --version-byte
    std::optional<uint8_t> AnswerByte;  // --answer-byte: sent where "!" belongs
    int DelayMs = 0;                    // --delay
    int StrayBytes = 0;                 // --stray
};

constexpr int MaxDelayMs = 60'000;
constexpr int MaxStrayBytes = 65'536;

// False with a one-line message naming the bad argument.
bool ParseSimOptions(const std::vector<std::string>& args, SimOptions& options, std::string& error);

std::string SimHelpText();
