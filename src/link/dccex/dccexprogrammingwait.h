// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "dccexprogrammingrequest.h"
#include "dccexstationevent.h"

// The programming track as the desk sees it while it reads the station's lines: the one
// operation awaiting its result, and one the operator gave up on, whose late result must not be
// taken for the next operation's. The station works through its operations one at a time, so
// the first fitting result after an abandoned operation is that operation's own.
//
// Plain logic on ticks passed in; the family calls it on the line's thread.
class DccExProgrammingWait {
public:
    enum class End {
        Answered,        // the station's result came (it may hold a failure code)
        Refused,         // the station answered <X>: busy with another operation, or refused
        TimedOut,        // no result within the request's time
        ConnectionLost,  // the line's device went away, or the station started anew
        Abandoned,       // the operator stopped waiting
    };
    struct Outcome {
        End end = End::Answered;
        DccExStationEvent result;
    };
    using Done = std::function<void(const Outcome&)>;

    // An <X> this soon after the request went out is the station's word on it: the station
    // answers a command it refuses within one pass of its loop.
    static constexpr uint32_t RefusalWindowMs = 1000;

    // Waits for the request that has just gone out; done is called once, with how it ended.
    // False (and done not called) while another request waits.
    bool Begin(const DccExProgrammingRequest& request, uint32_t sentTick, uint32_t timeoutMs,
               Done done);
    bool Waiting() const { return pending_.has_value(); }

    // A programming result or a refusal from the station: true when it belonged to a request
    // (the one waiting, or the abandoned one), so it is nobody else's to act on.
    bool Take(const DccExStationEvent& event, uint32_t now);
    // Ends a request whose time has run out (its result, should it come after all, is then
    // dropped as an abandoned one's); forgets an abandoned request after its time.
    void Check(uint32_t now);
    // The operator stopped waiting: the request ends Abandoned, and its result is dropped when
    // it comes.
    void Abandon(uint32_t now);
    // The station cannot answer any more (device gone, station restarted): the request ends
    // ConnectionLost and nothing is abandoned any longer.
    void Lose();

private:
    struct Pending {
        DccExProgrammingRequest request;
        uint32_t sentTick = 0;
        uint32_t timeoutMs = 0;
        Done done;
    };
    void Finish(End end, const DccExStationEvent& result = {});

    std::optional<Pending> pending_;
    // An abandoned request and until when the station may still answer it.
    std::optional<DccExProgrammingRequest> abandoned_;
    uint32_t abandonedUntil_ = 0;
};
