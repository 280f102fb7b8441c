// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The options every station family of the simulator takes: where it serves the line, what it
// logs, where it takes control commands, how it comes back after vanishing, the decoder's
// preset CVs. Each family's options extend these.
struct SimLineOptions {
    std::string LinkPath;     // --link: symlink kept pointing at the device
    std::string DevicePath;   // --device: serve this serial device instead of a pseudo-terminal
    std::string LogPath;      // --log: what the station received and sent, one record a line
    std::string ControlPath;  // --control: FIFO or polled plain file with control commands
    int ReplugMs = 0;  // --replug: after vanish, serve the line again this much later; 0 = exit
    std::vector<std::pair<int, uint8_t>> CvPresets;  // --cv CV=VALUE
    bool Help = false;                               // --help, -h
};

constexpr int MaxReplugMs = 60'000;

// "CV=VALUE", CV 1 to 1024, value 0 to 255.
std::optional<std::pair<int, uint8_t>> ParseCvAssignment(std::string_view text);

// Sets the flag of that name from a family's table of its flags; false when none is so named.
bool SetNamedFlag(std::string_view name,
                  std::initializer_list<std::pair<std::string_view, bool*>> flags);

// What a family adds to the shared options, on its own options type (one that extends
// SimLineOptions).
template <typename Options>
struct SimFamilyOptionRules {
    // Whether the family's option of this name takes a value.
    bool (*TakesValue)(std::string_view name);
    // Applies the family's valued option; false with a message naming it.
    bool (*ApplyValue)(std::string_view name, const std::string& value, Options& options,
                       std::string& error);
    // Applies the family's option without a value; false when the family has none so named.
    bool (*ApplyFlag)(std::string_view name, Options& options);
    // Follows "unknown option 'NAME'": where the user finds the family's options.
    const char* UnknownHint;
};

// The same rules with the family's options bound.
struct SimOptionHooks {
    std::function<bool(std::string_view name)> TakesValue;
    std::function<bool(std::string_view name, const std::string& value, std::string& error)>
        ApplyValue;
    std::function<bool(std::string_view name)> ApplyFlag;
    std::string UnknownHint;
};

// Reads "--name value", "--name=value" and flags, the shared ones into line and the family's
// through its hooks. False with a one-line message naming the bad argument.
bool ParseSimLineOptions(const std::vector<std::string>& args, SimLineOptions& line,
                         const SimOptionHooks& family, std::string& error);

template <typename Options>
bool ParseSimLineOptions(const std::vector<std::string>& args, Options& options,
                         const SimFamilyOptionRules<Options>& rules, std::string& error) {
    const SimOptionHooks hooks{
        rules.TakesValue,
        [&](std::string_view name, const std::string& value, std::string& why) {
            return rules.ApplyValue(name, value, options, why);
        },
        [&](std::string_view name) { return rules.ApplyFlag(name, options); }, rules.UnknownHint};
    return ParseSimLineOptions(args, static_cast<SimLineOptions&>(options), hooks, error);
}
