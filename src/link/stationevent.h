// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "locostate.h"

// Whether the station's track (its main output) is powered, as the station last reported it.
enum class TrackPower { Unknown, On, Off };

// What a station said on its own, read by its family on the line's thread and handed to the
// window's thread in the order it came.
struct StationEvent {
    enum class Kind {
        // A loco's state changed at the station (driven from elsewhere, or confirming ours).
        LocoChanged,
        // The station reported its track power.
        PowerChanged,
        // The station said who it is (Text, e.g. "DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD").
        Identified,
        // The station started anew: it forgot every loco and switched its track power off.
        Rebooted,
        // The station refused a command it cannot tie to one of ours.
        Refused,
        // The station did not answer the way its family must (Text says why, in German).
        NotAnswering,
    };

    Kind kind = Kind::LocoChanged;
    LocoState loco;
    // LocoChanged: the station holds the loco in an emergency stop (speed 0).
    bool emergencyStop = false;
    TrackPower power = TrackPower::Unknown;
    std::string text;
};
