// SPDX-License-Identifier: GPL-3.0-or-later
#include "sendqueue.h"

#include <algorithm>

void SendQueue::PutState(int slot, const LocoState& state, Urgency urgency, bool awaitAnswer) {
    if (slot < 0 || slot >= SlotCount) return;
    Mailbox& box = boxes_[slot];
    if (box.states.empty()) {
        box.since = ++sequence_;
        box.waitingFrom = taken_;
    }
    if (!box.states.empty() && box.states.back().state.Address == state.Address) {
        Pending& newest = box.states.back();
        newest.state = state;
        newest.urgency = std::max(newest.urgency, urgency);
        newest.awaitAnswer = awaitAnswer;
        return;
    }
    box.states.push_back({state, urgency, awaitAnswer});
}

void SendQueue::PutStops(const std::vector<Job>& stops) {
    for (std::size_t i = 0; i < stops.size(); ++i) {
        Job stop = stops[i];
        stop.urgency = Urgency::Stop;
        stop.firstOfBatch = i == 0;
        stop.lastOfBatch = i + 1 == stops.size();
        if (stop.slot >= 0 && stop.slot < SlotCount) {
            auto& states = boxes_[stop.slot].states;
            const int address = stop.state.Address;
            states.erase(std::remove_if(states.begin(), states.end(),
                                        [address](const Pending& w) {
                                            return w.state.Address == address;
                                        }),
                         states.end());
        }
        stops_.push_back(stop);
    }
}

SendQueue::Urgency SendQueue::UrgencyOf(const Mailbox& box) {
    Urgency most = Urgency::Refresh;
    for (const Pending& w : box.states) most = std::max(most, w.urgency);
    return most;
}

uint64_t SendQueue::Rank(const Mailbox& box) {
    // A change whose slot went out at or before the moment a refresh began to wait has not
    // passed that refresh yet and goes first; one that went out since has had its turn.
    return UrgencyOf(box) == Urgency::Refresh ? 2 * box.waitingFrom + 1 : 2 * box.lastTaken;
}

std::optional<SendQueue::Job> SendQueue::TakeNext(bool statesAllowed, const Hold& held) {
    if (!stops_.empty()) {
        Job stop = stops_.front();
        stops_.pop_front();
        ++taken_;
        if (stop.slot >= 0 && stop.slot < SlotCount) boxes_[stop.slot].lastTaken = taken_;
        return stop;
    }
    if (!statesAllowed) return std::nullopt;
    int chosen = -1;
    for (int k = 0; k < SlotCount; ++k) {
        const Mailbox& box = boxes_[k];
        if (box.states.empty()) continue;
        if (held && held(k, box.states.front().state)) continue;
        if (chosen < 0) {
            chosen = k;
            continue;
        }
        const Mailbox& best = boxes_[chosen];
        const uint64_t rank = Rank(box);
        const uint64_t bestRank = Rank(best);
        if (rank < bestRank || (rank == bestRank && box.since < best.since)) chosen = k;
    }
    if (chosen < 0) return std::nullopt;
    Mailbox& box = boxes_[chosen];
    const Pending front = box.states.front();
    box.states.pop_front();
    box.lastTaken = ++taken_;
    if (!box.states.empty()) {
        box.since = ++sequence_;
        box.waitingFrom = taken_;
    }
    Job job;
    job.slot = chosen;
    job.state = front.state;
    job.urgency = front.urgency;
    job.awaitAnswer = front.awaitAnswer;
    return job;
}

bool SendQueue::Empty() const {
    if (!stops_.empty()) return false;
    return std::all_of(boxes_.begin(), boxes_.end(),
                       [](const Mailbox& box) { return box.states.empty(); });
}

std::size_t SendQueue::Waiting(int slot) const {
    return slot >= 0 && slot < SlotCount ? boxes_[slot].states.size() : 0;
}
