// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammingwait.h"

#include <utility>

namespace {
bool Reached(uint32_t now, uint32_t deadline) { return static_cast<int32_t>(now - deadline) >= 0; }
}  // namespace

bool DccExProgrammingWait::Begin(const DccExProgrammingRequest& request, uint32_t sentTick,
                                 uint32_t timeoutMs, Done done) {
    if (pending_) return false;
    pending_ = Pending{request, sentTick, timeoutMs, std::move(done)};
    return true;
}

void DccExProgrammingWait::Finish(End end, const DccExStationEvent& result) {
    Done done = std::move(pending_->done);
    pending_.reset();
    if (done) done(Outcome{end, result});
}

bool DccExProgrammingWait::Take(const DccExStationEvent& event, uint32_t now) {
    if (event.What == DccExStationEvent::Kind::Error) {
        if (!pending_ || now - pending_->sentTick > RefusalWindowMs) return false;
        Finish(End::Refused);
        return true;
    }
    if (!event.IsProgrammingResult()) return false;
    // The station answers in order: an abandoned request's result comes first.
    if (abandoned_ && abandoned_->AnsweredBy(event)) {
        abandoned_.reset();
        return true;
    }
    if (pending_ && pending_->request.AnsweredBy(event)) {
        Finish(End::Answered, event);
        return true;
    }
    // Another client's result (a station that broadcasts them), or one nobody asked for.
    return false;
}

void DccExProgrammingWait::Check(uint32_t now) {
    if (abandoned_ && Reached(now, abandonedUntil_)) abandoned_.reset();
    if (!pending_ || !Reached(now, pending_->sentTick + pending_->timeoutMs)) return;
    // A result that comes after all is still this request's, not the next one's.
    abandoned_ = pending_->request;
    abandonedUntil_ = now + pending_->timeoutMs;
    Finish(End::TimedOut);
}

void DccExProgrammingWait::Abandon(uint32_t now) {
    if (!pending_) return;
    abandoned_ = pending_->request;
    // The station gives up on an operation within its own time: after that no answer comes.
    abandonedUntil_ = now + pending_->request.TimeoutMs();
    Finish(End::Abandoned);
}

void DccExProgrammingWait::Lose() {
    abandoned_.reset();
    if (pending_) Finish(End::ConnectionLost);
}
