// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottlelinereader.h"

std::vector<std::string> WiThrottleLineReader::Feed(std::string_view bytes) {
    std::vector<std::string> lines;
    if (overlong_) return lines;
    for (const char c : bytes) {
        if (c == '\n' || c == '\r') {
            if (!partial_.empty()) lines.push_back(std::move(partial_));
            partial_.clear();
            continue;
        }
        if (partial_.size() >= MaxLineLength) {
            overlong_ = true;
            partial_.clear();
            partial_.shrink_to_fit();
            return lines;
        }
        partial_.push_back(c);
    }
    return lines;
}
