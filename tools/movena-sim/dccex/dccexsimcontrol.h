// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line of the DCC-EX simulator's control channel, e.g. "drive 3 50 1" or "reboot".
struct DccExSimControl {
    enum class Kind {
        Drive,          // drive CAB SPEED DIR
        Function,       // function CAB FN 0|1
        Power,          // power on|off
        Pause,          // pause
        Resume,         // resume
        Diagnostic,     // diagnostic TEXT
        Line,           // line TEXT
        Reboot,         // reboot
        MuteDecoder,    // mute-decoder
        UnmuteDecoder,  // unmute-decoder
        SetCv,          // cv CV=VALUE
        Vanish,         // vanish
        Quit,           // quit
    };

    Kind What = Kind::Quit;
    int Cab = 0;
    int Speed = 0;
    int Direction = 1;
    int Function = 0;
    bool On = false;
    int Cv = 0;
    int Value = 0;
    std::string Text;

    // nullopt for a blank line (error stays empty) or a bad one (error says why).
    static std::optional<DccExSimControl> Parse(std::string_view line, std::string& error);
};
