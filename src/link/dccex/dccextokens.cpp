// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccextokens.h"

#include <charconv>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

DccExTokens DccExTokens::Split(std::string_view text) {
    DccExTokens tokens;
    if (text.empty()) return tokens;
    tokens.Opcode = text.front();
    std::string_view rest = text.substr(1);
    size_t at = 0;
    while (at < rest.size()) {
        while (at < rest.size() && IsBlank(rest[at])) ++at;
        const size_t start = at;
        while (at < rest.size() && !IsBlank(rest[at])) ++at;
        if (at > start) tokens.Words.push_back(rest.substr(start, at - start));
    }
    return tokens;
}

std::optional<int64_t> ParseDccExNumber(std::string_view word) {
    // from_chars takes a leading minus but no plus, and no blanks: exactly the station's form.
    if (word.empty() || word == "-") return std::nullopt;
    int64_t value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
    return value;
}

std::optional<int> ParseDccExNumber(std::string_view word, int min, int max) {
    const auto value = ParseDccExNumber(word);
    if (!value || *value < min || *value > max) return std::nullopt;
    return static_cast<int>(*value);
}

std::string DccExUpper(std::string_view word) {
    std::string upper(word);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}
