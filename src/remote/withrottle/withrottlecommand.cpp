// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottlecommand.h"

#include <optional>

namespace {
constexpr std::string_view Separator = "<;>";
// Larger numbers are not worth telling apart: every one of them lies above every decoder
// address (10239 the highest) and is out of range.
constexpr int NumberCeiling = 100000;

// A run of decimal digits, capped at NumberCeiling; nothing for empty or other text.
std::optional<int> Number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > NumberCeiling) value = NumberCeiling;
    }
    return value;
}

void ParseAction(std::string_view action, WiThrottleCommand& command) {
    using Act = WiThrottleCommand::Act;
    if (action.empty()) return;
    const std::string_view rest = action.substr(1);
    switch (action.front()) {
        case 'V':
            if (const auto n = Number(rest)) {
                command.act = Act::Speed;
                command.value = *n;
            }
            break;
        case 'R':
            if (rest == "0" || rest == "1") {
                command.act = Act::Direction;
                command.value = rest == "1" ? 1 : 0;
            }
            break;
        case 'F':
        case 'f':
            if (rest.size() >= 2 && (rest[0] == '0' || rest[0] == '1')) {
                if (const auto n = Number(rest.substr(1))) {
                    command.function = *n;
                    command.value = rest[0] == '1' ? 1 : 0;
                    if (action.front() == 'f') {
                        command.act = Act::FunctionForce;
                    } else {
                        command.act =
                            command.value == 1 ? Act::FunctionPress : Act::FunctionRelease;
                    }
                }
            }
            break;
        case 'X':
            if (rest.empty()) command.act = Act::EmergencyStop;
            break;
        case 'I':
            if (rest.empty()) command.act = Act::Idle;
            break;
        case 'q':
            if (rest == "V") command.act = Act::QuerySpeed;
            if (rest == "R") command.act = Act::QueryDirection;
            if (rest == "s") command.act = Act::QuerySteps;
            break;
        case 's':
            if (const auto n = Number(rest)) {
                command.act = Act::SpeedSteps;
                command.value = *n;
            }
            break;
        default:
            break;
    }
}

void ParseMultiThrottle(std::string_view line, WiThrottleCommand& command) {
    using Kind = WiThrottleCommand::Kind;
    // M, the throttle id, the operation, then key<;>argument.
    if (line.size() < 3) return;
    const std::size_t separator = line.find(Separator, 3);
    if (separator == std::string_view::npos) return;
    const std::string_view key = line.substr(3, separator - 3);
    const std::string_view argument = line.substr(separator + Separator.size());
    if (key.empty()) return;
    command.throttle = line[1];
    command.key = std::string(key);
    command.address = WiThrottleCommand::AddressOfKey(key);
    switch (line[2]) {
        case '+':
        case 'S':  // steal: the desk shares, so it is an acquire
            if (key == "*") return;
            if (!argument.empty() && argument.front() == 'E') {
                command.byName = true;
                command.text = std::string(argument.substr(1));
                if (command.text.empty()) return;
            } else if (command.address < 0) {
                return;
            }
            command.kind = Kind::Acquire;
            break;
        case '-':
            if (key != "*" && command.address < 0) return;
            command.kind = Kind::Release;
            break;
        case 'A':
            if (key != "*" && command.address < 0) return;
            ParseAction(argument, command);
            if (command.act != WiThrottleCommand::Act::None) command.kind = Kind::Action;
            break;
        default:
            break;
    }
}
}  // namespace

int WiThrottleCommand::AddressOfKey(std::string_view key) {
    if (key.size() < 2 || (key.front() != 'S' && key.front() != 'L')) return -1;
    return Number(key.substr(1)).value_or(-1);
}

WiThrottleCommand WiThrottleCommand::Parse(std::string_view line) {
    WiThrottleCommand command;
    if (line.empty()) return command;
    switch (line.front()) {
        case 'N':
            command.kind = Kind::Name;
            command.text = std::string(line.substr(1));
            break;
        case 'H':
            if (line.size() > 2 && line[1] == 'U') {
                command.kind = Kind::DeviceId;
                command.text = std::string(line.substr(2));
            }
            break;
        case '*':
            command.kind = line == "*+"   ? Kind::HeartbeatStart
                           : line == "*-" ? Kind::HeartbeatStop
                                          : Kind::Heartbeat;
            break;
        case 'Q':
            if (line.size() == 1) command.kind = Kind::Quit;
            break;
        case 'M':
            ParseMultiThrottle(line, command);
            break;
        case 'P':
            if (line == "PPA0" || line == "PPA1") {
                command.kind = Kind::Power;
                command.value = line.back() == '1' ? 1 : 0;
            }
            break;
        default:
            break;
    }
    if (command.kind == Kind::Unknown) command = WiThrottleCommand{};
    return command;
}
