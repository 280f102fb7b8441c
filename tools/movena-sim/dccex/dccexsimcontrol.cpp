// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimcontrol.h"

#include <vector>

#include "simcontrolline.h"
#include "simlineoptions.h"
#include "simnumber.h"

std::optional<DccExSimControl> DccExSimControl::Parse(std::string_view line, std::string& error) {
    error.clear();
    const auto split = SimControlLine::Split(line);
    if (!split) return std::nullopt;
    const std::string_view word = split->Word;
    const std::string_view rest = split->Rest;
    const std::vector<std::string_view> arguments = split->Arguments();

    DccExSimControl control;
    auto fail = [&](const std::string& why) -> std::optional<DccExSimControl> {
        error = std::string(word) + " " + why + ", not '" + std::string(rest) + "'";
        return std::nullopt;
    };
    auto simple = [&](Kind kind) -> std::optional<DccExSimControl> {
        if (!split->TakesNoArgument(error)) return std::nullopt;
        control.What = kind;
        return control;
    };

    if (word == "reboot") return simple(Kind::Reboot);
    if (word == "pause") return simple(Kind::Pause);
    if (word == "resume") return simple(Kind::Resume);
    if (word == "mute-decoder") return simple(Kind::MuteDecoder);
    if (word == "unmute-decoder") return simple(Kind::UnmuteDecoder);
    if (word == "vanish") return simple(Kind::Vanish);
    if (word == "quit") return simple(Kind::Quit);
    if (word == "drive") {
        if (arguments.size() != 3) return fail("needs CAB SPEED DIR");
        const auto cab = ParseSimNumber(arguments[0], 1, 10239);
        const auto speed = ParseSimNumber(arguments[1], -1, 126);
        const auto direction = ParseSimNumber(arguments[2], 0, 1);
        if (!cab || !speed || !direction) {
            return fail("needs CAB 1 to 10239, SPEED -1 to 126 and DIR 0 or 1");
        }
        control.What = Kind::Drive;
        control.Cab = static_cast<int>(*cab);
        control.Speed = static_cast<int>(*speed);
        control.Direction = static_cast<int>(*direction);
        return control;
    }
    if (word == "function") {
        const auto cab =
            arguments.size() == 3 ? ParseSimNumber(arguments[0], 1, 10239) : std::nullopt;
        const auto function =
            arguments.size() == 3 ? ParseSimNumber(arguments[1], 0, 68) : std::nullopt;
        const auto on = arguments.size() == 3 ? ParseSimNumber(arguments[2], 0, 1) : std::nullopt;
        if (!cab || !function || !on) return fail("needs CAB 1 to 10239, FN 0 to 68 and 0 or 1");
        control.What = Kind::Function;
        control.Cab = static_cast<int>(*cab);
        control.Function = static_cast<int>(*function);
        control.On = *on == 1;
        return control;
    }
    if (word == "power") {
        if (rest != "on" && rest != "off") return fail("needs on or off");
        control.What = Kind::Power;
        control.On = rest == "on";
        return control;
    }
    if (word == "diagnostic" || word == "line") {
        if (rest.empty()) return fail("needs a text");
        control.What = word == "line" ? Kind::Line : Kind::Diagnostic;
        control.Text = std::string(rest);
        return control;
    }
    if (word == "cv") {
        const auto assignment = ParseCvAssignment(rest);
        if (!assignment) return fail("needs CV=VALUE");
        control.What = Kind::SetCv;
        control.Cv = assignment->first;
        control.Value = assignment->second;
        return control;
    }
    error = "unknown control command '" + std::string(word) + "'";
    return std::nullopt;
}
