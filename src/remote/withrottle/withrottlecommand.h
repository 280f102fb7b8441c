// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// One line a phone sent, taken apart. Lines that fit no known form are Unknown and ignored.
struct WiThrottleCommand {
    enum class Kind {
        Unknown,
        Name,            // N<name>
        DeviceId,        // HU<id>
        HeartbeatStart,  // *+
        HeartbeatStop,   // *-
        Heartbeat,       // * (or anything else beginning with *)
        Quit,            // Q
        Power,           // PPA0|1 (Value)
        Acquire,         // M<id>+<key><;><S|L><addr> or <;>E<roster name>
        Release,         // M<id>-<key|*><;>r|d
        Action,          // M<id>A<key|*><;><action>
    };
    // What an Action asks for.
    enum class Act {
        None,
        Speed,          // V0..126 (Value)
        Direction,      // R0|1 (Value)
        FunctionPress,  // F1nn (Function)
        FunctionRelease,  // F0nn (Function)
        FunctionForce,  // f<0|1>nn (Function, Value)
        EmergencyStop,  // X
        Idle,           // I
        QuerySpeed,     // qV
        QueryDirection, // qR
        QuerySteps,     // qs
        SpeedSteps,     // s<n>
    };

    Kind kind = Kind::Unknown;
    // N, HU: the text after the prefix. Acquire by name: the roster name.
    std::string text;
    // Multi-throttle lines: the throttle's one-character id and the key as sent ("S3", "L3",
    // "*").
    char throttle = 0;
    std::string key;
    // The address the key (or the acquire's argument) names; -1 for "*", or when not a number.
    int address = -1;
    bool byName = false;
    Act act = Act::None;
    int value = 0;
    int function = -1;

    static WiThrottleCommand Parse(std::string_view line);
    // "S3" or "L3" to 3; -1 for anything else. Numbers beyond any decoder address are kept
    // beyond it so they are refused, never wrapped.
    static int AddressOfKey(std::string_view key);
};
