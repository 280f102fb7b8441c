// SPDX-License-Identifier: GPL-3.0-or-later
#include "monitortexts.h"

#include <cstdio>

#include "gameportinput.h"
#include "joystickread.h"

namespace {
constexpr const char* Forward = "Vorwärts";
constexpr const char* Reverse = "Rückwärts";

// The text for a failed read, or null when the axis lines are shown.
const char* JoystickFailureText(int result) {
    switch (result) {
        case JoystickResult::NoDriver:
            return "Kein Jostick Treiber installiert";
        case JoystickResult::BadJoystickId:
            return "Joystick-Nr. ungültig";
        case JoystickResult::Unplugged:
            return "Fahrtenregler nicht angesteckt.";
        default:
            return nullptr;
    }
}
}  // namespace

std::string GameportAxisLine(int step, int direction, int upperEnd, int lowerEnd) {
    char line[96];
    std::snprintf(line, sizeof line, "Fahrstufe: %02d %s  [OT:%u UT:%u]", step,
                  direction == 1 ? Forward : Reverse, static_cast<unsigned>(upperEnd),
                  static_cast<unsigned>(lowerEnd));
    return line;
}

std::array<std::string, 4> GameportMonitorTexts(const CGameportInput& gameport, int resultA,
                                                int resultB) {
    std::array<std::string, 4> texts;
    const int results[] = {resultA, resultB};
    for (int joystick = 0; joystick < 2; ++joystick) {
        if (const char* failure = JoystickFailureText(results[joystick])) {
            texts[2 * joystick] = failure;
            continue;
        }
        for (int axis = 2 * joystick; axis < 2 * joystick + 2; ++axis) {
            texts[axis] =
                GameportAxisLine(gameport.StepReading(axis), gameport.DirectionReading(axis),
                                 gameport.UpperEnd(axis), gameport.LowerEnd(axis));
        }
    }
    return texts;
}

std::string BitString(unsigned value, int bits) {
    std::string text;
    for (int bit = bits - 1; bit >= 0; --bit) text += (value >> bit) & 1 ? '1' : '0';
    return text;
}

std::string CardChannelLine(uint8_t raw, int step, int direction, int light) {
    char line[96];
    std::snprintf(line, sizeof line, "  %02X  %s  -> %d %s  Licht %s", raw,
                  BitString(raw, 8).c_str(), step, direction != 0 ? Forward : Reverse,
                  light != 0 ? "Ein" : "Aus");
    return line;
}

std::string CardDigitalLine(uint16_t word) {
    char line[48];
    std::snprintf(line, sizeof line, "  %04X  %s", word, BitString(word, 16).c_str());
    return line;
}
