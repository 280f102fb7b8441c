// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The text control in which a read shows the candidate it tries and the value it found.
class ValueWindow {
public:
    virtual ~ValueWindow() = default;

    // Sets the text and repaints the control at once, so every candidate is seen.
    virtual void SetTextNow(const std::string& text) = 0;
};
