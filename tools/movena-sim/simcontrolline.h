// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One line of a control channel as every family reads it: a command word and what follows it,
// blanks around both taken off. Views into the line it was split from.
struct SimControlLine {
    std::string_view Word;
    std::string_view Rest;

    // nullopt for a blank line.
    static std::optional<SimControlLine> Split(std::string_view line);
    // The words of the rest, split at blanks.
    std::vector<std::string_view> Arguments() const;
    // True for a command without arguments; else false with "WORD takes no argument".
    bool TakesNoArgument(std::string& error) const;
};
