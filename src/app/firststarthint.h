// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What a first start tells the operator, once, when there is no profile yet: where the settings
// and the roster will be written, which serial device the desk uses, and how to name another.
std::string FirstStartHint(const std::string& profilePath, const std::string& device);

inline constexpr const char* FirstStartHintTitle = "Movena";
