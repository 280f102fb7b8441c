// SPDX-License-Identifier: GPL-3.0-or-later
#include "simlineoptions.h"

#include "simnumber.h"

std::optional<std::pair<int, uint8_t>> ParseCvAssignment(std::string_view text) {
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const auto cv = ParseSimNumber(text.substr(0, equals), 1, 1024);
    const auto value = ParseSimNumber(text.substr(equals + 1), 0, 255);
    if (!cv || !value) return std::nullopt;
    return std::make_pair(static_cast<int>(*cv), static_cast<uint8_t>(*value));
}

bool SetNamedFlag(std::string_view name,
                  std::initializer_list<std::pair<std::string_view, bool*>> flags) {
    for (const auto& [flagName, flag] : flags) {
        if (flagName != name) continue;
        *flag = true;
        return true;
    }
    return false;
}

namespace {

bool IsPathOption(std::string_view name) {
    return name == "--link" || name == "--device" || name == "--log" || name == "--control";
}

bool TakesSharedValue(std::string_view name) {
    return IsPathOption(name) || name == "--replug" || name == "--cv";
}

bool ApplySharedValue(std::string_view name, const std::string& value, SimLineOptions& line,
                      std::string& error) {
    auto bad = [&](const char* what) {
        error = std::string(name) + " needs " + what + ", not '" + value + "'";
        return false;
    };
    if (IsPathOption(name)) {
        if (value.empty()) return bad("a path");
        (name == "--link"     ? line.LinkPath
         : name == "--device" ? line.DevicePath
         : name == "--log"    ? line.LogPath
                              : line.ControlPath) = value;
        return true;
    }
    if (name == "--replug") {
        const auto ms = ParseSimNumber(value, 1, MaxReplugMs);
        if (!ms) return bad("milliseconds from 1 to 60000");
        line.ReplugMs = static_cast<int>(*ms);
        return true;
    }
    const auto cv = ParseCvAssignment(value);
    if (!cv) return bad("CV=VALUE with CV 1 to 1024 and VALUE 0 to 255");
    line.CvPresets.push_back(*cv);
    return true;
}

}  // namespace

bool ParseSimLineOptions(const std::vector<std::string>& args, SimLineOptions& line,
                         const SimOptionHooks& family, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        if (const auto equals = name.find('='); name.rfind("--", 0) == 0 && equals != name.npos) {
            inlineValue = name.substr(equals + 1);
            name.resize(equals);
        }
        const bool shared = TakesSharedValue(name);
        if (shared || family.TakesValue(name)) {
            if (!inlineValue) {
                if (i + 1 >= args.size()) {
                    error = name + " needs a value";
                    return false;
                }
                inlineValue = args[++i];
            }
            const bool applied = shared ? ApplySharedValue(name, *inlineValue, line, error)
                                        : family.ApplyValue(name, *inlineValue, error);
            if (!applied) return false;
            continue;
        }
        if (inlineValue) {
            error = args[i] + ": " + name + " takes no value";
            return false;
        }
        if (name == "--help" || name == "-h") {
            line.Help = true;
        } else if (!family.ApplyFlag(name)) {
            error = "unknown option '" + name + "' " + family.UnknownHint;
            return false;
        }
    }
    return true;
}
