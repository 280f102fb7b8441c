// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

// One loco of the roster: its name, picture, km/h for each of the desk's speed steps, its
// momentum and the labels of its functions. A loco the roster holds nothing for reads as this
// record's defaults: no name, and km/h equal to the step number.
struct LocoDefinition {
    static constexpr int SpeedSteps = 15;  // km/h for steps 0..14
    static constexpr int HighestFunction = 28;

    std::string Name;    // UTF-8
    std::string Bitmap;  // picture name without folder and extension
    std::array<int32_t, SpeedSteps> Kmh = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    // Time from step 0 to 14 and from 14 to 0, in tenths of a second (0..600).
    int32_t Acceleration = 0;
    int32_t Braking = 0;
    // Functions F1..F28, for a station that carries them: an optional label (UTF-8, empty =
    // none) and whether the function acts only while pressed; every function latches unless
    // marked so. Index 0 (the light) is unused.
    std::array<std::string, HighestFunction + 1> FunctionLabels;
    uint32_t MomentaryFunctions = 0;  // bit n = Fn
};
