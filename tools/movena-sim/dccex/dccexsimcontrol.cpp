// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimcontrol.h"

#include <vector>

#include "simnumber.h"

namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!(text = Trim(text)).empty()) {
        const auto end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end);
    }
    return words;
}

}  // namespace

std::optional<std::pair<int, uint8_t>> ParseDccExCvAssignment(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto cv = ParseSimNumber(text.substr(0, equals), 1, 1024);
    const auto value = ParseSimNumber(text.substr(equals + 1), 0, 255);
    if (!cv || !value) return std::nullopt;
    return std::make_pair(static_cast<int>(*cv), static_cast<uint8_t>(*value));
}

std::optional<DccExSimControl> DccExSimControl::Parse(std::string_view line, std::string& error) {
    error.clear();
    line = Trim(line);
    if (line.empty()) return std::nullopt;
    const auto space = line.find_first_of(" \t");
    const std::string_view word = line.substr(0, space);
    const std::string_view rest =
        space == std::string_view::npos ? std::string_view{} : Trim(line.substr(space));
    const std::vector<std::string_view> arguments = Words(rest);

    DccExSimControl control;
    auto fail = [&](const std::string& why) -> std::optional<DccExSimControl> {
        error = std::string(word) + " " + why + ", not '" + std::string(rest) + "'";
        return std::nullopt;
    };
    auto simple = [&](Kind kind) -> std::optional<DccExSimControl> {
        if (!rest.empty()) {
            error = std::string(word) + " takes no argument";
            return std::nullopt;
        }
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
        const auto assignment = ParseDccExCvAssignment(rest);
        if (!assignment) return fail("needs CV=VALUE");
        control.What = Kind::SetCv;
        control.Cv = assignment->first;
        control.Value = assignment->second;
        return control;
    }
    error = "unknown control command '" + std::string(word) + "'";
    return std::nullopt;
}
