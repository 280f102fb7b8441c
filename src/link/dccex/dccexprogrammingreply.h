// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dccexstationevent.h"
#include "dccextokens.h"

// The station's programming results, every form there is: <v ...> after a read, <r ...> and
// <w ...> after writes and address reads, the old <rn1|n2|...> forms. Fills in the event and
// returns true for a line of one of those shapes; leaves What alone otherwise.
bool DecodeDccExProgrammingReply(const DccExTokens& tokens, DccExStationEvent& event);
