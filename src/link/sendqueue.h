// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

#include "throttleslot.h"

// What waits for the line, in the order of urgency: the stops of a stop all first, in panel
// order; then the states the operator changed, the oldest waiting first; then refreshes. A slot
// has a mailbox: a newer state of the same loco replaces the one still waiting, so the line is
// never more than one packet behind what the operator asked for. A state for another loco (a
// panel that picks a new loco first stops the old one) waits behind the one before it, so the
// old loco still gets its stop. No I/O and no locking: the line's owner keeps it under its lock.
class SendQueue {
public:
    static constexpr int SlotCount = 10;
    using LocoPacket = std::array<uint8_t, ThrottleSlot::LocoCommandLength>;

    enum class Urgency { Refresh = 0, Change = 1, Stop = 2 };

    struct Job {
        int slot = 0;
        LocoPacket packet{};
        Urgency urgency = Urgency::Refresh;
        bool awaitAnswer = true;
        // Marks the stops of one stop all, so their answers can be counted together.
        bool firstOfBatch = false;
        bool lastOfBatch = false;
    };

    // A state for the slot's mailbox; a refresh never lowers a waiting change to a refresh.
    void PutState(int slot, const LocoPacket& packet, Urgency urgency, bool awaitAnswer);
    // The stops of one stop all, in panel order. Each replaces what waits for its loco: the
    // stop is newer than any state that has not gone out.
    void PutStops(const std::vector<Job>& stops);
    // The next packet to send; states only while the desk may send (stops always).
    std::optional<Job> TakeNext(bool statesAllowed);

    bool Empty() const;
    bool HasStops() const { return !stops_.empty(); }
    // States waiting in the slot's mailbox (for tests and figures).
    std::size_t Waiting(int slot) const;

private:
    struct Pending {
        LocoPacket packet;
        Urgency urgency;
        bool awaitAnswer;
    };
    struct Mailbox {
        std::deque<Pending> states;
        // When the mailbox last became non-empty: the oldest waiting change goes first.
        uint64_t since = 0;
    };
    static uint8_t AddressOf(const LocoPacket& packet) { return packet[4]; }
    static Urgency UrgencyOf(const Mailbox& box);

    std::deque<Job> stops_;
    std::array<Mailbox, SlotCount> boxes_{};
    uint64_t sequence_ = 0;
};
