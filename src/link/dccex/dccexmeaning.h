// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

#include "dccexcommandline.h"
#include "dccexframereader.h"
#include "dccexstationevent.h"

// What a DCC-EX line means, in the program's words, for the traffic monitor: "Lok 3:
// Fahrstufe 63 von 126 vorwärts", "Gleisspannung ein", "Zentrale meldet Fehler".
namespace DccExMeaning {
// A line sent to the station, with or without its brackets.
std::string OfCommand(std::string_view line);
std::string OfCommand(const DccExCommandLine& command);
// What came from the station.
std::string OfFrame(const DccExFrame& frame);
std::string OfEvent(const DccExStationEvent& event);
}  // namespace DccExMeaning
