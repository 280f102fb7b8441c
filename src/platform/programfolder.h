// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Where the running program lies, from /proc/self/exe.

// The full path of the executable; empty when it cannot be found out.
std::string ExecutablePath();

// The folder part of a path up to and including its last '/'; empty when there is no '/'.
std::string FolderOfPath(const std::string& path);
