// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "locostate.h"

// What waits for the line, in the order of urgency: the stops of a stop all first, in panel
// order; then the states the operator changed, the slot that went out longest ago first; then
// refreshes, the oldest waiting first. A slot has a mailbox: a newer state of the same loco
// replaces the one still waiting, so the line is never more than one packet behind what the
// operator asked for. A state for another loco (a panel that picks a new loco first stops the
// old one) waits behind the one before it, so the old loco still gets its stop.
//
// Refreshes age: a refresh lets the change of each other slot pass once, and then goes before
// it. So a refresh that is due waits at most one packet per other slot, however hard one loco
// is driven, while a change on a slot that has not gone out since the refresh began to wait
// (a key on a quiet panel) still goes first. No I/O and no locking: the line's owner keeps it
// under its lock.
class SendQueue {
public:
    static constexpr int SlotCount = 10;

    enum class Urgency { Refresh = 0, Change = 1, Stop = 2 };

    struct Job {
        int slot = 0;
        LocoState state{};
        Urgency urgency = Urgency::Refresh;
        bool awaitAnswer = true;
        // Marks the stops of one stop all, so their answers can be counted together.
        bool firstOfBatch = false;
        bool lastOfBatch = false;
        // The first stop of the operator's stop all, which the family may begin its own way.
        bool beginsStopAll = false;
    };

    // A state for the slot's mailbox; a refresh never lowers a waiting change to a refresh.
    void PutState(int slot, const LocoState& state, Urgency urgency, bool awaitAnswer);
    // The stops of one stop all, in panel order. Each replaces what waits for its loco: the
    // stop is newer than any state that has not gone out.
    void PutStops(const std::vector<Job>& stops);
    // The next packet to send; states only while the desk may send (stops always). A state
    // that held says must wait stays in its mailbox, and the next slot's goes instead.
    using Hold = std::function<bool(int slot, const LocoState& state)>;
    std::optional<Job> TakeNext(bool statesAllowed, const Hold& held = {});

    bool Empty() const;
    bool HasStops() const { return !stops_.empty(); }
    // States waiting in the slot's mailbox (for tests and figures).
    std::size_t Waiting(int slot) const;

private:
    struct Pending {
        LocoState state;
        Urgency urgency;
        bool awaitAnswer;
    };
    struct Mailbox {
        std::deque<Pending> states;
        // When the mailbox last became non-empty: among equals the oldest waiting goes first.
        uint64_t since = 0;
        // Packets taken from the whole queue when the mailbox last became non-empty, and when
        // this slot's last packet was taken.
        uint64_t waitingFrom = 0;
        uint64_t lastTaken = 0;
    };
    static Urgency UrgencyOf(const Mailbox& box);
    // The mailbox's place in line, smallest first: a change by when its slot last went out, a
    // refresh by when it began to wait, a change ahead of a refresh on a tie.
    static uint64_t Rank(const Mailbox& box);

    std::deque<Job> stops_;
    std::array<Mailbox, SlotCount> boxes_{};
    uint64_t sequence_ = 0;
    uint64_t taken_ = 0;
};
