// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

// The serial ports a station may hang on, as the station dialog offers them: the stable names
// under serial/by-id first (they survive replugging and name the adapter), then the USB
// adapters ttyUSB* and the boards' own ttyACM*, each in number order, and last the device the
// profile names, also when it is none of those (a simulator's pseudo-terminal, a link of the
// operator's own). deviceFolder is "/dev" but for tests.
std::vector<std::string> ListStationPorts(const std::string& deviceFolder,
                                          const std::string& profileDevice);

// True when both names lead to the same device (a by-id link and the ttyUSB it points to).
bool SamePort(const std::string& a, const std::string& b);
