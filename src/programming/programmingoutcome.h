// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// How a write ended, as far as the station let us know.
enum class WriteOutcome {
    Confirmed,       // "!" and a positive result: the decoder took the value
    Refused,         // "!" and a negative result: the decoder did not take it
    NoAnswer,        // no "!" in time, no result byte, or some other byte in place of "!"
    ConnectionLost,  // the link is not open or its device went away
    NotSent,         // the mode, CV or value cannot be sent; not a byte went out
};

// How a read ended. Only Read comes with a value.
enum class ReadOutcome {
    Read,              // every step answered and the answers agree on one value
    NoAnswer,          // a step got no answer, or not a whole one
    NothingConfirmed,  // every candidate answered negative, or a bit answered both or neither
    ConnectionLost,    // the link is not open or its device went away
    Stopped,           // Escape ended the read
    NotSent,           // the CV cannot be read in this mode; not a byte went out
};

// The German line the programming dialog shows for an outcome; empty for NotSent, where the
// dialog names the field that stopped it instead.
std::string WriteOutcomeText(WriteOutcome outcome);
std::string ReadOutcomeText(ReadOutcome outcome);
