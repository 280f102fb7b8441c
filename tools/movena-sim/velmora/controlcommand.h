// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// One line of the simulator's control channel, e.g. "answer 0x3F" or "stray 300".
struct ControlCommand {
    enum class Kind { Mute, Answer, Normal, Stray, Delay, SetCv, Vanish, Quit };

    Kind What = Kind::Normal;
    int Value = 0;  // the byte, count, milliseconds or CV value
    int Cv = 0;     // for SetCv

    // nullopt for a blank line (error stays empty) or a bad one (error says why).
    static std::optional<ControlCommand> Parse(std::string_view line, std::string& error);
};
