// SPDX-License-Identifier: GPL-3.0-or-later
#include "sendqueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {
using Urgency = SendQueue::Urgency;

LocoState Loco(int address, int speed) {
    LocoState state;
    state.Address = address;
    state.Speed = speed;
    return state;
}

// A slot's state as it left the queue.
using Taken = std::pair<int, LocoState>;

SendQueue::Job Stop(int slot, int address) {
    SendQueue::Job job;
    job.slot = slot;
    job.state = Loco(address, 0);
    return job;
}

// What the queue hands out, first to last, while states may go.
std::vector<Taken> Drain(SendQueue& queue) {
    std::vector<Taken> out;
    while (auto job = queue.TakeNext(true)) out.emplace_back(job->slot, job->state);
    return out;
}

TEST(SendQueueTest, OnlyTheNewestStateOfALocoWaits) {
    SendQueue queue;
    for (int step = 1; step <= 100; ++step) {
        queue.PutState(0, Loco(3, step % 15), Urgency::Change, true);
    }
    EXPECT_EQ(queue.Waiting(0), 1u);
    EXPECT_EQ(Drain(queue), (std::vector{Taken{0, Loco(3, 100 % 15)}}));
}

// A panel that picks another loco first stops the old one: that stop is never replaced.
TEST(SendQueueTest, AStateForAnotherLocoWaitsBehindTheOneBefore) {
    SendQueue queue;
    queue.PutState(2, Loco(7, 0), Urgency::Change, true);
    queue.PutState(2, Loco(9, 0), Urgency::Change, true);
    queue.PutState(2, Loco(9, 5), Urgency::Change, true);
    EXPECT_EQ(Drain(queue), (std::vector{Taken{2, Loco(7, 0)}, Taken{2, Loco(9, 5)}}));
}

TEST(SendQueueTest, ChangesGoBeforeRefreshesOldestFirst) {
    SendQueue queue;
    queue.PutState(0, Loco(1, 0), Urgency::Refresh, true);
    queue.PutState(5, Loco(6, 1), Urgency::Change, true);
    queue.PutState(3, Loco(4, 2), Urgency::Change, true);
    // A newer state of slot 5 keeps its place; a refresh never lowers a waiting change.
    queue.PutState(5, Loco(6, 3), Urgency::Refresh, true);
    EXPECT_EQ(Drain(queue),
              (std::vector{Taken{5, Loco(6, 3)}, Taken{3, Loco(4, 2)}, Taken{0, Loco(1, 0)}}));
}

TEST(SendQueueTest, StopsGoFirstInPanelOrderAndReplaceWhatWaitsForTheirLoco) {
    SendQueue queue;
    for (int k = 0; k < 8; ++k) queue.PutState(k, Loco(k + 1, 5), Urgency::Change, true);
    queue.PutState(9, Loco(20, 5), Urgency::Change, true);
    queue.PutStops({Stop(1, 2), Stop(4, 5), Stop(6, 7)});

    // Held back states do not hold back the stops.
    auto first = queue.TakeNext(false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->urgency, Urgency::Stop);
    EXPECT_TRUE(first->firstOfBatch);
    EXPECT_EQ(first->state, Loco(2, 0));
    const std::vector<Taken> rest = Drain(queue);
    ASSERT_EQ(rest.size(), 2u + 6u);
    EXPECT_EQ(rest[0], (Taken{4, Loco(5, 0)}));
    EXPECT_EQ(rest[1], (Taken{6, Loco(7, 0)}));
    for (const auto& [slot, state] : rest) {
        // The stopped locos' older states are gone.
        if (state.Speed == 5) {
            EXPECT_TRUE(slot != 1 && slot != 4 && slot != 6);
        }
    }
    EXPECT_TRUE(queue.Empty());
}

TEST(SendQueueTest, HeldStatesWaitUntilAllowed) {
    SendQueue queue;
    queue.PutState(0, Loco(1, 0), Urgency::Change, true);
    EXPECT_FALSE(queue.TakeNext(false).has_value());
    EXPECT_FALSE(queue.Empty());
    EXPECT_TRUE(queue.TakeNext(true).has_value());
}

// A little script of hand-overs and takes, and the slots in the order they went out: "c3" a
// change of slot 3, "r5" a refresh of slot 5, "t" one packet taken.
struct OrderCase {
    const char* name;
    const char* script;
    const char* sent;
};

std::string SentInOrder(const char* script) {
    SendQueue queue;
    std::istringstream steps(script);
    std::string step;
    std::string sent;
    int speed = 0;
    while (steps >> step) {
        if (step == "t") {
            const auto job = queue.TakeNext(true);
            sent += (sent.empty() ? "" : " ") + (job ? std::to_string(job->slot) : "-");
            continue;
        }
        const int slot = std::stoi(step.substr(1));
        // Each hand-over a new speed, so nothing is mistaken for a repeat.
        const LocoState state = Loco(slot + 1, ++speed % 15);
        queue.PutState(slot, state, step[0] == 'c' ? Urgency::Change : Urgency::Refresh, true);
    }
    return sent;
}

TEST(SendQueueTest, OrderOfChangesAndAgingRefreshes) {
    const OrderCase cases[] = {
        {"a change goes before a refresh that began to wait after its slot last went out",
         "r5 c3 t t", "3 5"},
        {"a slot driven nonstop lets a refresh pass after its one turn",
         "c3 t r5 c3 t c3 t c3 t", "3 3 5 3"},
        {"a quiet slot's change goes before the slot that just went out",
         "c3 t c3 c1 t t", "3 1 3"},
        {"a quiet slot's change still goes before a refresh that began to wait after it",
         "c1 t c3 t r5 c3 c1 t t t", "1 3 1 3 5"},
        {"refreshes of several slots go oldest first, each after one turn of the flood",
         "c3 t r5 r6 c3 t c3 t c3 t c3 t", "3 3 5 6 3"},
        {"two slots driven nonstop both pass a refresh once, then it goes",
         "c3 c4 t t r6 c3 t c4 t c3 t", "3 4 3 4 6"},
        {"nothing waiting gives nothing", "t c2 t t", "- 2 -"},
    };
    for (const OrderCase& c : cases) {
        EXPECT_EQ(SentInOrder(c.script), c.sent) << c.name;
    }
}

// One loco driven without pause: every other occupied slot's refresh goes out within one packet
// per other slot of being handed over, and the flood still gets every other packet at least.
TEST(SendQueueTest, NoRefreshStarvesUnderAChangeFlood) {
    SendQueue queue;
    constexpr int Flooded = 3;
    constexpr int Occupied = 8;
    std::vector<int> handedAt(Occupied, -1);
    int worstWait = 0;
    int floodSent = 0;
    for (int packet = 0; packet < 2000; ++packet) {
        // The flood hands over a new state before every take.
        queue.PutState(Flooded, Loco(4, packet % 15), Urgency::Change, true);
        // Each other slot becomes due in turn, some of them at once.
        for (int k = 0; k < Occupied; ++k) {
            if (k == Flooded || handedAt[k] >= 0 || (packet + 7 * k) % 40 != 0) continue;
            queue.PutState(k, Loco(k + 1, 0), Urgency::Refresh, true);
            handedAt[k] = packet;
        }
        const auto job = queue.TakeNext(true);
        ASSERT_TRUE(job.has_value());
        if (job->slot == Flooded) {
            ++floodSent;
            continue;
        }
        worstWait = std::max(worstWait, packet - handedAt[job->slot]);
        handedAt[job->slot] = -1;
    }
    EXPECT_LE(worstWait, Occupied - 1);
    EXPECT_GE(floodSent, 1000);
}

}  // namespace
