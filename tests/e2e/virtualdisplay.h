// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "childprocess.h"

// A virtual X display (Xvfb) of its own for one test, and xdotool to act on it as an operator
// would: find a window by its title, resize it, press keys, click.
class VirtualDisplay {
public:
    // Starts Xvfb on the first free display number from a number drawn from the process id.
    VirtualDisplay(int width, int height);
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool Running() const { return !name_.empty(); }
    // ":N", for DISPLAY.
    const std::string& Name() const { return name_; }

    // Runs xdotool with these arguments on this display; its standard output, or "" when it
    // failed or took longer than ten seconds.
    std::string Xdotool(const std::vector<std::string>& arguments);
    // The window whose title holds this text, waited for up to timeoutMs; "" when none came.
    std::string WaitForWindow(const std::string& title, int timeoutMs = 15000);

private:
    ChildProcess server_;
    std::string name_;
};
