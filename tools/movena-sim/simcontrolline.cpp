// SPDX-License-Identifier: GPL-3.0-or-later
#include "simcontrolline.h"

namespace {

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<SimControlLine> SimControlLine::Split(std::string_view line) {
    line = Trim(line);
    if (line.empty()) return std::nullopt;
    const auto space = line.find_first_of(" \t");
    SimControlLine split;
    split.Word = line.substr(0, space);
    if (space != std::string_view::npos) split.Rest = Trim(line.substr(space));
    return split;
}

std::vector<std::string_view> SimControlLine::Arguments() const {
    std::vector<std::string_view> words;
    std::string_view text = Rest;
    while (!(text = Trim(text)).empty()) {
        const auto end = text.find_first_of(" \t");
        words.push_back(text.substr(0, end));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end);
    }
    return words;
}

bool SimControlLine::TakesNoArgument(std::string& error) const {
    if (Rest.empty()) return true;
    error = std::string(Word) + " takes no argument";
    return false;
}
