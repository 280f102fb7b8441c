// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

class CGameportInput;

// The lines the two monitor dialogs show, made without a window so tests can read them.

inline constexpr const char* CardErrorText = "Fehler !";

// "Fahrstufe: 07 Vorwärts  [OT:32000 UT:0]"
std::string GameportAxisLine(int step, int direction, int upperEnd, int lowerEnd);
// The four axis fields after a poll with these results: a joystick that could not be read shows
// what went wrong in its first field and leaves its second empty.
std::array<std::string, 4> GameportMonitorTexts(const CGameportInput& gameport, int resultA,
                                                int resultB);

// "  3F  00111111  -> 3 Vorwärts  Licht Ein"
std::string CardChannelLine(uint8_t raw, int step, int direction, int light);
// "  0155  0000000101010101"
std::string CardDigitalLine(uint16_t word);
// The bits of value, most significant first.
std::string BitString(unsigned value, int bits);
