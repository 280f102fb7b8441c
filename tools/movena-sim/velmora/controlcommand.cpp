// SPDX-License-Identifier: GPL-3.0-or-later
#include "controlcommand.h"

#include "simcontrolline.h"
#include "simoptions.h"

// Splits the line into a word and the rest through SimControlLine. When Split gives nothing, error
// stays empty, which is how a blank line is told apart from a bad one.
std::optional<ControlCommand> ControlCommand::Parse(std::string_view line, std::string& error) {
    // Cleared first so that every nullopt from a blank line leaves error empty, whatever the
    // caller passed in.
    error.clear();
    const auto split = SimControlLine::Split(line);
    if (!split) return std::nullopt;
    const std::string_view word = split->Word;
    const std::string_view argument = split->Rest;

    ControlCommand command;
    // For commands that take no argument. When TakesNoArgument refuses the line, its message is
    // left in error.
    auto simple = [&](Kind kind) -> std::optional<ControlCommand> {
        if (!split->TakesNoArgument(error)) return std::nullopt;
        command.What = kind;
        return command;
    };
    // For commands that take one number from 0 to max. "stray 300" gives Value 300, while "answer
    // 256" or "delay 1.5" fails with a message that quotes the argument.
    auto numbered = [&](Kind kind, long max, const char* what) -> std::optional<ControlCommand> {
        const auto value = ParseSimNumber(argument, 0, max);
        if (!value) {
            error = std::string(word) + " needs " + what + ", not '" + std::string(argument) + "'";
            return std::nullopt;
        }
        command.What = kind;
        command.Value = static_cast<int>(*value);
        return command;
    };

    if (word == "mute") return simple(Kind::Mute);
    if (word == "normal") return simple(Kind::Normal);
    if (word == "vanish") return simple(Kind::Vanish);
    if (word == "quit") return simple(Kind::Quit);
    if (word == "answer") return numbered(Kind::Answer, 255, "a byte");
    if (word == "stray") return numbered(Kind::Stray, MaxStrayBytes, "a count");
    if (word == "delay") return numbered(Kind::Delay, MaxDelayMs, "milliseconds");
    // cv gives the whole rest to ParseCvAssignment. Value keeps the CV value as an int, and it is
    // narrowed to a byte only when the command is applied.
    if (word == "cv") {
        const auto assignment = ParseCvAssignment(argument);
        if (!assignment) {
            error = "cv needs CV=VALUE, not '" + std::string(argument) + "'";
            return std::nullopt;
        }
        command.What = Kind::SetCv;
        command.Cv = assignment->first;
        command.Value = assignment->second;
        return command;
    }
    error = "unknown control command '" + std::string(word) + "'";
    return std::nullopt;
}
