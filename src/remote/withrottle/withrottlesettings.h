// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

class Profile;

// Section [WiThrottle] of the profile: whether phones may drive, where they connect, the name
// they show and the heartbeat interval they are asked to keep.
struct WiThrottleSettings {
    static constexpr const char* Section = "WiThrottle";
    static constexpr int DefaultPort = 12090;
    static constexpr const char* DefaultName = "Movena";
    static constexpr int DefaultHeartbeatSeconds = 10;

    bool Enabled = false;
    int Port = DefaultPort;
    std::string Name = DefaultName;
    int HeartbeatSeconds = DefaultHeartbeatSeconds;

    // Values the server cannot use fall back to their defaults: a port outside 1..65535, an
    // empty name, a heartbeat outside 1..3600 seconds. A name is cut at 63 bytes, the most a
    // service name may have.
    static WiThrottleSettings Read(const Profile& profile);
    // Only the switch is written: the menu item keeps its state in the profile.
    static bool WriteEnabled(Profile& profile, bool enabled);
};
