// SPDX-License-Identifier: GPL-3.0-or-later
#include "sendqueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
using Urgency = SendQueue::Urgency;

SendQueue::LocoPacket Loco(int slot, int address, int speedByte) {
    return {0xFF, 0xFF, 0x03, static_cast<uint8_t>(slot), static_cast<uint8_t>(address),
            static_cast<uint8_t>(speedByte), 0x00};
}

SendQueue::Job Stop(int slot, int address) {
    SendQueue::Job job;
    job.slot = slot;
    job.packet = Loco(slot, address, 0x70);
    return job;
}

// What the queue hands out, first to last, while states may go.
std::vector<SendQueue::LocoPacket> Drain(SendQueue& queue) {
    std::vector<SendQueue::LocoPacket> out;
    while (auto job = queue.TakeNext(true)) out.push_back(job->packet);
    return out;
}

TEST(SendQueueTest, OnlyTheNewestStateOfALocoWaits) {
    SendQueue queue;
    for (int step = 1; step <= 100; ++step) {
        queue.PutState(0, Loco(0, 3, 0x70 | (step % 15)), Urgency::Change, true);
    }
    EXPECT_EQ(queue.Waiting(0), 1u);
    EXPECT_EQ(Drain(queue), std::vector{Loco(0, 3, 0x70 | (100 % 15))});
}

// A panel that picks another loco first stops the old one: that stop is never replaced.
TEST(SendQueueTest, AStateForAnotherLocoWaitsBehindTheOneBefore) {
    SendQueue queue;
    queue.PutState(2, Loco(2, 7, 0x70), Urgency::Change, true);
    queue.PutState(2, Loco(2, 9, 0x70), Urgency::Change, true);
    queue.PutState(2, Loco(2, 9, 0x75), Urgency::Change, true);
    EXPECT_EQ(Drain(queue), (std::vector{Loco(2, 7, 0x70), Loco(2, 9, 0x75)}));
}

TEST(SendQueueTest, ChangesGoBeforeRefreshesOldestFirst) {
    SendQueue queue;
    queue.PutState(0, Loco(0, 1, 0x70), Urgency::Refresh, true);
    queue.PutState(5, Loco(5, 6, 0x71), Urgency::Change, true);
    queue.PutState(3, Loco(3, 4, 0x72), Urgency::Change, true);
    // A newer state of slot 5 keeps its place; a refresh never lowers a waiting change.
    queue.PutState(5, Loco(5, 6, 0x73), Urgency::Refresh, true);
    EXPECT_EQ(Drain(queue),
              (std::vector{Loco(5, 6, 0x73), Loco(3, 4, 0x72), Loco(0, 1, 0x70)}));
}

TEST(SendQueueTest, StopsGoFirstInPanelOrderAndReplaceWhatWaitsForTheirLoco) {
    SendQueue queue;
    for (int k = 0; k < 8; ++k) queue.PutState(k, Loco(k, k + 1, 0x75), Urgency::Change, true);
    queue.PutState(9, Loco(9, 20, 0x75), Urgency::Change, true);
    queue.PutStops({Stop(1, 2), Stop(4, 5), Stop(6, 7)});

    // Held back states do not hold back the stops.
    auto first = queue.TakeNext(false);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->urgency, Urgency::Stop);
    EXPECT_TRUE(first->firstOfBatch);
    EXPECT_EQ(first->packet, Loco(1, 2, 0x70));
    const std::vector<SendQueue::LocoPacket> rest = Drain(queue);
    ASSERT_EQ(rest.size(), 2u + 6u);
    EXPECT_EQ(rest[0], Loco(4, 5, 0x70));
    EXPECT_EQ(rest[1], Loco(6, 7, 0x70));
    for (const auto& packet : rest) {
        // The stopped locos' older states are gone.
        if (packet[5] == 0x75) {
            EXPECT_TRUE(packet[3] != 1 && packet[3] != 4 && packet[3] != 6);
        }
    }
    EXPECT_TRUE(queue.Empty());
}

TEST(SendQueueTest, HeldStatesWaitUntilAllowed) {
    SendQueue queue;
    queue.PutState(0, Loco(0, 1, 0x70), Urgency::Change, true);
    EXPECT_FALSE(queue.TakeNext(false).has_value());
    EXPECT_FALSE(queue.Empty());
    EXPECT_TRUE(queue.TakeNext(true).has_value());
}

}  // namespace
