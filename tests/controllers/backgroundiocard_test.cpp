// SPDX-License-Identifier: GPL-3.0-or-later
#include "backgroundiocard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {
using namespace std::chrono_literals;

// A card whose every poll reads the step the test set, after a wait like a conversion's; it
// notes the thread that polled it.
class SlowCard : public IoCardThrottles {
public:
    void LoadSettings() override { ++loads; }
    int Poll() override {
        polledOn = std::this_thread::get_id();
        std::this_thread::sleep_for(5ms);
        shownStep = step.load();
        ++polls;
        return result.load();
    }
    int StepReading(int) const override { return shownStep; }
    int DirectionReading(int) const override { return 0; }
    int LightReading(int) const override { return 0; }

    std::atomic<int> step{0};
    std::atomic<int> result{1};
    std::atomic<int> polls{0};
    std::atomic<int> loads{0};
    std::atomic<int> shownStep{0};
    std::thread::id polledOn;
};

bool WaitForPolls(const SlowCard& card, int count) {
    for (int i = 0; i < 400 && card.polls < count; ++i) std::this_thread::sleep_for(5ms);
    return card.polls >= count;
}

// The desk's poll never waits for the card: it gets the readings of the poll before, and the
// card is read on another thread, once per poll of the desk.
TEST(BackgroundIoCard, TheDeskGetsThePollBeforeAndTheCardIsReadElsewhere) {
    SlowCard card;
    BackgroundIoCard background(card);
    card.step = 7;
    EXPECT_EQ(background.Poll(), 0);  // nothing read yet
    ASSERT_TRUE(WaitForPolls(card, 1));
    EXPECT_NE(card.polledOn, std::this_thread::get_id());

    card.step = 9;
    EXPECT_EQ(background.Poll(), 1);
    EXPECT_EQ(background.StepReading(0), 7);
    EXPECT_EQ(background.DirectionReading(0), 0);
    ASSERT_TRUE(WaitForPolls(card, 2));
    // Not polled again until the desk asks.
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(card.polls, 2);
    background.Poll();
    EXPECT_EQ(background.StepReading(0), 9);
}

// A failed poll keeps the readings the desk had.
TEST(BackgroundIoCard, AFailedPollKeepsTheReadings) {
    SlowCard card;
    BackgroundIoCard background(card);
    card.step = 4;
    background.Poll();
    ASSERT_TRUE(WaitForPolls(card, 1));
    card.result = 0;
    card.step = 11;
    background.Poll();
    ASSERT_TRUE(WaitForPolls(card, 2));
    EXPECT_EQ(background.Poll(), 0);
    EXPECT_EQ(background.StepReading(0), 4);
}

// While the card's monitor reads the card itself, the desk's polls wait.
TEST(BackgroundIoCard, HeldNoPollRunsUntilResumed) {
    SlowCard card;
    BackgroundIoCard background(card);
    background.Poll();
    background.Hold();
    const int polls = card.polls;
    background.Poll();
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(card.polls, polls);
    background.LoadSettings();
    EXPECT_EQ(card.loads, 1);
    background.Resume();
    EXPECT_TRUE(WaitForPolls(card, polls + 1));
}

}  // namespace
