// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The pieces of one frame's text, both ways: the opcode is its first character, the rest is
// split on runs of blanks (spaces, tabs, line ends), since stations of some versions print
// two spaces where one belongs.
struct DccExTokens {
    char Opcode = '\0';
    std::vector<std::string_view> Words;

    // Views into text, which must outlive the result.
    static DccExTokens Split(std::string_view text);
};

// A decimal number as the station writes it: an optional minus, then digits, nothing else,
// within the range of a 64-bit integer.
std::optional<int64_t> ParseDccExNumber(std::string_view word);
// The same, but only within [min, max].
std::optional<int> ParseDccExNumber(std::string_view word, int min, int max);

// Keyword parameters are case-insensitive: the word in upper case.
std::string DccExUpper(std::string_view word);
