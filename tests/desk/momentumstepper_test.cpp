// SPDX-License-Identifier: GPL-3.0-or-later
#include "momentumstepper.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "manualtickclock.h"

namespace {

// One change of the actual state, at its time since the target was set.
struct Change {
    uint32_t ms;
    int step;
    int direction;
    bool operator==(const Change&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Change& c) {
    return out << "{" << c.ms << " ms, step " << c.step << ", dir " << c.direction << "}";
}

constexpr uint32_t Start = 5000;

// A stepper driven the way the desk drives it: aimed once, then advanced on every tick of a
// manual clock until the loco stands at its target.
struct Walk {
    Walk(MomentumTimes t, DriveState from) : times(t), actual(from) {}

    MomentumTimes times;
    DriveState actual;
    MomentumStepper stepper;
    ManualTickClock clock{Start};
    std::vector<Change> changes;

    void Aim(DriveState target) { Take(stepper.Aim(actual, target, times, clock.Ticks())); }
    // Ticks every tickMs until the walk ends or the time runs out.
    void Run(uint32_t tickMs, uint32_t untilMs = 70000) {
        while (stepper.Walking() && clock.Ticks() - Start < untilMs) {
            clock.Advance(tickMs);
            Take(stepper.Advance(actual, times, clock.Ticks()));
        }
    }
    void RunTo(uint32_t ms, uint32_t tickMs = 1) {
        while (clock.Ticks() - Start < ms) {
            clock.Advance(tickMs);
            Take(stepper.Advance(actual, times, clock.Ticks()));
        }
    }
    void Take(DriveState next) {
        if (next == actual) return;
        actual = next;
        changes.push_back({clock.Ticks() - Start, next.Step, next.Direction});
    }
};

// Step k of a walk of t tenths is due at k × t × 100 / 14 ms, rounded up to the next tick.
std::vector<Change> Steps(int from, int to, int direction, uint32_t startMs, int tenths) {
    std::vector<Change> expected;
    const int way = to > from ? 1 : -1;
    for (int k = 1, step = from + way; k <= (to - from) * way; ++k, step += way) {
        const uint32_t due = (static_cast<uint32_t>(k * tenths * 100) + 13) / 14;
        expected.push_back({startMs + due, step, direction});
    }
    return expected;
}

struct TimedCase {
    const char* name;
    MomentumTimes times;
    DriveState from;
    DriveState to;
    std::vector<Change> expected;
};

class MomentumTimesTest : public ::testing::TestWithParam<TimedCase> {};

TEST_P(MomentumTimesTest, StepsOneAtATimeOnTheClock) {
    const TimedCase& c = GetParam();
    Walk walk{c.times, c.from};
    walk.Aim(c.to);
    walk.Run(1);
    EXPECT_EQ(walk.changes, c.expected);
    EXPECT_EQ(walk.actual, c.to);
    EXPECT_FALSE(walk.stepper.Walking());
}

std::vector<Change> Join(std::vector<Change> a, const std::vector<Change>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Momentum, MomentumTimesTest,
    ::testing::Values(
        // 2.8 s: a step every 200 ms, full speed after 2.8 s.
        TimedCase{"Accelerate28", {28, 0}, {0, 1}, {14, 1}, Steps(0, 14, 1, 0, 28)},
        // 1 s does not divide by 14: the steps keep the exact pace, the last lands at 1000 ms.
        TimedCase{"Accelerate10", {10, 0}, {0, 0}, {14, 0}, Steps(0, 14, 0, 0, 10)},
        TimedCase{"AcceleratePart", {28, 5}, {3, 1}, {7, 1}, Steps(3, 7, 1, 0, 28)},
        // Braking uses its own time; acceleration plays no part.
        TimedCase{"Brake14", {600, 14}, {14, 1}, {0, 1}, Steps(14, 0, 1, 0, 14)},
        TimedCase{"BrakeLongest", {0, 600}, {14, 1}, {0, 1}, Steps(14, 0, 1, 0, 600)},
        TimedCase{
            "BrakePartWithoutAccelerationTime", {0, 28}, {9, 0}, {4, 0}, Steps(9, 4, 0, 0, 28)},
        // A turn at speed: brake to 0 with the braking time, turning in the same change,
        // then accelerate the other way, timed from the turn.
        TimedCase{"TurnAtSpeed",
                  {28, 14},
                  {10, 1},
                  {6, 0},
                  Join(Join(Steps(10, 1, 1, 0, 14), {{1000, 0, 0}}), Steps(0, 6, 0, 1000, 28))},
        // Braking without a time: the stop and the turn are one change, then the walk up.
        TimedCase{"TurnWithoutBrakingTime",
                  {28, 0},
                  {10, 0},
                  {3, 1},
                  Join({{0, 0, 1}}, Steps(0, 3, 1, 0, 28))},
        // Accelerating without a time: braked down, the turn and full speed come together.
        TimedCase{"TurnWithoutAccelerationTime",
                  {0, 14},
                  {3, 1},
                  {8, 0},
                  Join(Steps(3, 1, 1, 0, 14), {{300, 8, 0}})},
        // At a standstill a turn waits for nothing.
        TimedCase{"TurnAtStandstill",
                  {28, 14},
                  {0, 1},
                  {2, 0},
                  Join({{0, 0, 0}}, Steps(0, 2, 0, 0, 28))}),
    [](const ::testing::TestParamInfo<TimedCase>& c) { return std::string(c.param.name); });

// Without momentum every target is reached in the call that sets it, whatever it asks, and a
// tick never changes anything: the desk sends exactly what it always sent.
TEST(MomentumStepper, NoMomentumReachesEveryTargetAtOnce) {
    const DriveState states[] = {{0, 1}, {14, 1}, {7, 0}, {0, 0}, {3, 1}, {14, 0}};
    for (const DriveState from : states) {
        for (const DriveState to : states) {
            MomentumStepper stepper;
            EXPECT_EQ(stepper.Aim(from, to, {}, Start), to);
            EXPECT_FALSE(stepper.Walking());
            EXPECT_EQ(stepper.Advance(to, {}, Start + 50), to);
            EXPECT_EQ(stepper.TrendOf(to), MomentumStepper::Trend::Steady);
        }
    }
}

// A new target while walking keeps the cadence of the steps taken; a change from speeding up
// to braking takes the braking time from the last step.
TEST(MomentumStepper, TargetChangedMidWay) {
    struct Case {
        const char* name;
        uint32_t atMs;
        DriveState newTarget;
        std::vector<Change> after;
    };
    const Case cases[] = {
        // Step 5 came at 1000; braking to 2 at 100 ms a step.
        {"DownAfterAStep", 1000, {2, 1}, {{1100, 4, 1}, {1200, 3, 1}, {1300, 2, 1}}},
        // Between steps 5 and 6: the walk goes on as planned, only further.
        {"FurtherBetweenSteps", 1100, {7, 1}, {{1200, 6, 1}, {1400, 7, 1}}},
        // Back to where it stands: the walk ends there.
        {"ToTheReachedStep", 1100, {5, 1}, {}},
        // A turn asked at step 5: braked down, turned, up again the other way.
        {"Turn",
         1000,
         {2, 0},
         Join(Join(Steps(5, 1, 1, 1000, 14), {{1500, 0, 0}}), Steps(0, 2, 0, 1500, 28))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Walk walk{{28, 14}, {0, 1}};
        walk.Aim({14, 1});
        walk.RunTo(c.atMs);
        ASSERT_EQ(walk.actual, (DriveState{5, 1}));
        const std::size_t before = walk.changes.size();
        walk.Aim(c.newTarget);
        walk.Run(1);
        EXPECT_EQ(std::vector<Change>(walk.changes.begin() + static_cast<std::ptrdiff_t>(before),
                                      walk.changes.end()),
                  c.after);
        EXPECT_EQ(walk.actual, c.newTarget);
    }
}

TEST(MomentumStepper, TrendTellsSpeedingUpFromBraking) {
    MomentumStepper stepper;
    stepper.Aim({5, 1}, {9, 1}, {28, 28}, Start);
    EXPECT_EQ(stepper.TrendOf({5, 1}), MomentumStepper::Trend::Accelerating);
    stepper.Aim({5, 1}, {2, 1}, {28, 28}, Start);
    EXPECT_EQ(stepper.TrendOf({5, 1}), MomentumStepper::Trend::Braking);
    // Faster in the other direction still brakes first.
    stepper.Aim({5, 1}, {9, 0}, {28, 28}, Start);
    EXPECT_EQ(stepper.TrendOf({5, 1}), MomentumStepper::Trend::Braking);
    EXPECT_EQ(stepper.TrendOf({0, 0}), MomentumStepper::Trend::Accelerating);
}

// A stop that does not wait ends the walk where it is put: no later tick moves the loco.
TEST(MomentumStepper, SettleEndsTheWalk) {
    Walk walk{{28, 28}, {0, 1}};
    walk.Aim({14, 1});
    walk.RunTo(1000);
    walk.actual = {0, 1};
    walk.stepper.Settle(walk.actual);
    EXPECT_FALSE(walk.stepper.Walking());
    EXPECT_EQ(walk.stepper.Target(), (DriveState{0, 1}));
    walk.RunTo(5000, 50);
    EXPECT_EQ(walk.actual, (DriveState{0, 1}));
}

// Ticks are what the desk gets: late ones are made up without a leap, so every step reaches
// the wire and the time set still holds within one tick.
TEST(MomentumStepper, LateTicksNeverSkipAStep) {
    for (const uint32_t tick : {50u, 130u, 190u}) {
        SCOPED_TRACE(tick);
        Walk walk{{28, 0}, {0, 1}};
        walk.Aim({14, 1});
        walk.Run(tick);
        ASSERT_EQ(walk.changes.size(), 14u);
        for (std::size_t k = 0; k < 14; ++k) EXPECT_EQ(walk.changes[k].step, int(k) + 1);
        EXPECT_GE(walk.changes.back().ms, 2800u);
        EXPECT_LT(walk.changes.back().ms, 2800u + tick);
    }
}

// A desk that stood still for seconds takes one step, then walks on at the set pace: the loco
// never leaps to where the clock says it could be.
TEST(MomentumStepper, AStallDropsTheBacklog) {
    Walk walk{{28, 0}, {0, 1}};
    walk.Aim({14, 1});
    walk.RunTo(400, 50);
    ASSERT_EQ(walk.actual.Step, 2);
    walk.clock.Advance(3000);
    walk.Take(walk.stepper.Advance(walk.actual, walk.times, walk.clock.Ticks()));
    EXPECT_EQ(walk.actual.Step, 3);
    walk.RunTo(3550, 50);
    EXPECT_EQ(walk.actual.Step, 3);
    walk.RunTo(3600, 50);
    EXPECT_EQ(walk.actual.Step, 4);
}

// The tick counter wraps after 49 days; a walk across the wrap keeps its pace.
TEST(MomentumStepper, WalksAcrossTheWrapOfTheTickCounter) {
    MomentumStepper stepper;
    const uint32_t start = 0xFFFFFFF0u;
    DriveState actual{0, 1};
    actual = stepper.Aim(actual, {2, 1}, {28, 0}, start);
    actual = stepper.Advance(actual, {28, 0}, start + 199);
    EXPECT_EQ(actual.Step, 0);
    actual = stepper.Advance(actual, {28, 0}, start + 200);
    EXPECT_EQ(actual.Step, 1);
    actual = stepper.Advance(actual, {28, 0}, start + 400);
    EXPECT_EQ(actual.Step, 2);
}

}  // namespace
