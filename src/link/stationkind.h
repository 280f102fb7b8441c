// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The station families the desk speaks, as the profile names them in [System] Station.
enum class StationKind { Velmora, DccEx };

namespace StationKinds {
// "Velmora" and "DCC-EX": the profile's words, and the names the operator sees.
inline constexpr const char* VelmoraName = "Velmora";
inline constexpr const char* DccExName = "DCC-EX";
// The first family's line runs at the profile's old default, a DCC-EX station's USB line at
// the rate its firmware sets.
inline constexpr int VelmoraBaudRate = 9600;
inline constexpr int DccExBaudRate = 115200;

inline const char* Name(StationKind kind) {
    return kind == StationKind::DccEx ? DccExName : VelmoraName;
}
// Anything but "DCC-EX" (or nothing) is the first family, as it always was.
inline StationKind FromProfile(std::string_view value) {
    return value == DccExName ? StationKind::DccEx : StationKind::Velmora;
}
inline int DefaultBaudRate(StationKind kind) {
    return kind == StationKind::DccEx ? DccExBaudRate : VelmoraBaudRate;
}
}  // namespace StationKinds
