// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What the message pane says after a stop all: how many locos, how many went unanswered, and
// how many panels wait for their lever or card channel to come back to 0 before it drives
// them again.
std::string StopAllNotice(int stopped, int unacknowledged, int waitingForZero = 0);
