// SPDX-License-Identifier: GPL-3.0-or-later
#include "simnumber.h"

#include <charconv>

// Returns nullopt for empty text, a bare "0x", characters the base does not take, trailing
// characters, a value too large for long, or one outside min..max. For example, "0x1F" with max
// 255 gives 31.
std::optional<long> ParseSimNumber(std::string_view text, long min, long max) {
    int base = 10;
    // Only a prefix followed by at least one more character switches to base 16. "0x" alone stays
    // decimal and fails on its x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (value < min || value > max) return std::nullopt;
    return value;
}
