// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "stationkind.h"

class TickClock;

// Tries whether a station of a family answers on a port, on a channel of its own, and says
// what answered or why nothing did, in the operator's words: "DCC-EX 5.6.0, MEGA,
// STANDARD_MOTOR_SHIELD", "Velmora Version 1.2", the port's problem, or no answer within the
// wait. It blocks for up to the wait: run it away from the window thread. It never touches the
// desk's own line; a port that line holds is refused by the port's lock.
class StationProbe {
public:
    struct Waits {
        // The first family answers its version query at once or not at all.
        uint32_t versionMs = 100;
        // A DCC-EX board that resets when the port opens prints its banner within this; one
        // that does not is asked with <s>, again every statusRepeatMs.
        uint32_t bannerMs = 3000;
        uint32_t statusRepeatMs = 2000;
        // After this without a banner the try gives up.
        uint32_t giveUpMs = 8000;
    };

    struct Result {
        bool answered = false;
        std::string text;
    };

    // cancel, set from another thread, ends the try early (no answer).
    static Result Try(StationKind kind, const std::string& device, int baud, TickClock& clock,
                      const std::atomic<bool>& cancel, const Waits& waits);
    static Result Try(StationKind kind, const std::string& device, int baud, TickClock& clock,
                      const std::atomic<bool>& cancel) {
        return Try(kind, device, baud, clock, cancel, Waits{});
    }

    // What the first family's version answer byte says: "Velmora Version 1.2".
    static std::string VelmoraVersionText(uint8_t version);
    static std::string NoAnswerText(StationKind kind, const std::string& device, uint32_t waitedMs);
};
