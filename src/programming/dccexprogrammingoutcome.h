// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "dccexprogrammingrequest.h"

// How an operation on a DCC-EX station's programming track (or a write on the main) ended.
// Only Done comes with a value: the value read, or what the station confirmed as written.
struct DccExProgrammingResult {
    enum class Outcome {
        Done,                    // read, or written and verified by the station
        NoAcknowledge,           // -1: the decoder did not answer
        CannotMeasure,           // -2: the station cannot measure the programming track's current
        NoProgrammingTrack,      // -3: the station has no programming track
        FailureCode,             // another negative code (Code holds it)
        LongAddressUnsupported,  // the decoder's long address is below 128 (Code holds it)
        Refused,                 // <X>: the station is busy with another operation, or refused
        TimedOut,                // no answer within the operation's time
        ConnectionLost,          // the station cannot be reached, or it started anew
        Stopped,                 // the operator stopped waiting
        SentOnMain,              // a write on the main went out; nothing can come back
        NotSent,                 // refused before a byte went out (range, or one still runs)
    };

    Outcome outcome = Outcome::NotSent;
    std::optional<int> value;
    // The station's failure code, or the long address it could not drive.
    int code = 0;
    // How long the operation was waited for, for the time-out's text.
    uint32_t timeoutMs = 0;
};

// The German line the programming dialog shows for how the operation ended.
std::string DccExResultText(const DccExProgrammingRequest& request,
                            const DccExProgrammingResult& result);
// The same for a write on the main to the loco with that address.
std::string DccExOnMainResultText(int cab, const DccExProgrammingResult& result);
