// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "inputcoalescer.h"

// What a phone's line does to its locos, told to the coalescer: a speed above 0 for one loco of
// a throttle may be replaced by a newer one; speed 0, X, I, a release and Q are stops; a line
// for all locos of a throttle ("*"), a throttle line not understood, an acquire by roster name,
// a name or device id and quit hold everything after them in place.
InputCoalescer::Input WiThrottleInputOf(std::string line);
