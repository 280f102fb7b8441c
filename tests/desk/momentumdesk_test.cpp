// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "deskworld.h"
#include "throttledesk.h"

namespace {

// One loco packet as it reached the line: when its first byte went out, its step and bits.
struct Sent {
    uint32_t tick;
    int slot;
    int address;
    int speedByte;
};

int SpeedByte(int step, int direction, int light = 1) {
    return 0x40 | (direction << 5) | (light << 4) | step;
}

// Panel 1 drives loco 3, which has 2.8 s acceleration and 1.4 s braking; panel 2 drives loco
// 4, which has none. The refresh is long, so every packet in a run is a change.
class MomentumDeskTest : public ::testing::Test, protected DeskWorld {
protected:
    void SetUp() override {
        LoadDocument(
            "[System]\nLocAutoRefresh=60000\n"
            "[LocDef_03]\nName=Güterzug\nAcceleration=28\nBraking=14\n"
            "[LocDef_04]\nName=Rangierlok\n"
            "[LastSelection]\nLoc1=3\nLoc2=4\nLoc3=255\nLoc4=255\nLoc5=255\nLoc6=255\n"
            "Loc7=255\nLoc8=255\n");
        desk = std::make_unique<CThrottleDesk>(*doc, link, sendEnabled, clock, timers, messages,
                                               status, panels, &gameport, nullptr);
        desk->ReadSettings(*profile);
        desk->StartCycle();
        // Past the first ticks; the refresh is too long to come in a test, so every packet
        // from here on is a change.
        RunFor(1500);
        mark = serial.written.size();
        panels = FakeDeskPanels();
    }

    // Delivers the desk's timer ticks until ms have passed.
    void RunFor(uint32_t ms) {
        const uint32_t end = clock.Ticks() + ms;
        for (;;) {
            const int id = timers.OnlyArmed();
            ASSERT_NE(id, -1);
            const uint32_t interval = *timers.Interval(id);
            if (static_cast<int32_t>(clock.Ticks() + interval - end) > 0) break;
            clock.Advance(interval);
            desk->OnTimer(id);
        }
    }

    std::vector<Sent> SentSinceMark() const {
        std::vector<Sent> sent;
        for (std::size_t i = mark; i + 7 <= serial.written.size(); i += 7) {
            sent.push_back({serial.written[i].tick, serial.written[i + 3].byte,
                            serial.written[i + 4].byte, serial.written[i + 5].byte});
        }
        return sent;
    }
    std::vector<int> SpeedBytes() const {
        std::vector<int> bytes;
        for (const Sent& s : SentSinceMark()) bytes.push_back(s.speedByte);
        return bytes;
    }

    FakeDeskPanels panels;
    FakeGameport gameport;
    std::unique_ptr<CThrottleDesk> desk;
    std::size_t mark = 0;
};

std::vector<int> Ramp(int from, int to, int direction) {
    std::vector<int> bytes;
    const int way = to > from ? 1 : -1;
    for (int step = from + way; step != to + way; step += way) {
        bytes.push_back(SpeedByte(step, direction));
    }
    return bytes;
}

TEST_F(MomentumDeskTest, OneKeyToFullSpeedWalksEveryStepOnTheTicks) {
    const uint32_t start = clock.Ticks();
    desk->SetTargetStep(0, 14);
    // Nothing goes out at once; the display shows the walk has begun.
    EXPECT_TRUE(SentSinceMark().empty());
    EXPECT_EQ(panels.redraws, std::vector<int>{0});
    EXPECT_EQ(desk->Target(0), (DriveState{14, 1}));
    EXPECT_EQ(desk->Trend(0), MomentumStepper::Trend::Accelerating);

    RunFor(3200);
    const std::vector<Sent> sent = SentSinceMark();
    ASSERT_EQ(SpeedBytes(), Ramp(0, 14, 1));
    // About 200 ms apart on the desk's 50 ms ticks, full speed after 2.8 s and a tick.
    for (std::size_t k = 0; k < sent.size(); ++k) {
        const uint32_t due = start + 200 * static_cast<uint32_t>(k + 1);
        EXPECT_GE(sent[k].tick, due) << "step " << k + 1;
        EXPECT_LT(sent[k].tick, due + 150) << "step " << k + 1;
        EXPECT_EQ(sent[k].address, 3);
    }
    EXPECT_EQ(desk->Trend(0), MomentumStepper::Trend::Steady);
    // The slider was never moved by the walk: it shows the target the operator set.
    EXPECT_TRUE(panels.sliderMoves.empty());
}

// Stops that do not wait: each puts step 0 on the line at once and ends the walk for good.
TEST_F(MomentumDeskTest, StopsDuringAWalkGoToZeroAtOnce) {
    struct Case {
        const char* name;
        void (*stop)(CThrottleDesk&);
    };
    const Case cases[] = {
        {"StopAll", [](CThrottleDesk& d) { d.StopAll(); }},
        {"StopNow", [](CThrottleDesk& d) { d.StopNow(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mark = serial.written.size();
        desk->SetTargetStep(0, 14);
        RunFor(1150);
        ASSERT_EQ(SpeedBytes(), Ramp(0, 5, 1));
        mark = serial.written.size();
        const uint32_t at = clock.Ticks();
        c.stop(*desk);
        const std::vector<Sent> sent = SentSinceMark();
        ASSERT_FALSE(sent.empty());
        // The first byte goes out after its gap, and nothing before it.
        EXPECT_LE(sent[0].tick, at + 10);
        EXPECT_EQ(sent[0].speedByte, SpeedByte(0, 1));
        EXPECT_EQ(sent[0].address, 3);
        EXPECT_EQ(desk->Target(0), (DriveState{0, 1}));
        EXPECT_NE(std::find(panels.sliderMoves.begin(), panels.sliderMoves.end(),
                            std::pair<int, int>{0, 14}),
                  panels.sliderMoves.end());
        mark = serial.written.size();
        RunFor(3000);
        EXPECT_TRUE(SentSinceMark().empty());
    }
}

// Picking another loco stops the one driven so far at once, however it was walking.
TEST_F(MomentumDeskTest, PickDuringAWalkStopsThePreviousLocoAtOnce) {
    desk->SetTargetStep(0, 14);
    RunFor(600);
    mark = serial.written.size();
    desk->SelectLoco(0, 7);
    const std::vector<Sent> sent = SentSinceMark();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].address, 3);
    EXPECT_EQ(sent[0].speedByte, SpeedByte(0, 1));
    EXPECT_EQ(sent[1].address, 7);
    EXPECT_EQ(sent[1].speedByte, SpeedByte(0, 1));
    mark = serial.written.size();
    RunFor(3000);
    EXPECT_TRUE(SentSinceMark().empty());
}

// "Bremsen" and the turn at speed, on the line: the braking time per step down, the turn in
// the step that reaches 0, then up again the other way.
TEST_F(MomentumDeskTest, BrakeAndTurnWalkWithTheBrakingTime) {
    desk->SetTargetStep(0, 4);
    RunFor(1000);
    ASSERT_EQ(SpeedBytes(), Ramp(0, 4, 1));

    mark = serial.written.size();
    desk->SetReverse(0);
    EXPECT_EQ(desk->Target(0), (DriveState{4, 0}));
    EXPECT_EQ(desk->Trend(0), MomentumStepper::Trend::Braking);
    RunFor(1600);
    std::vector<int> turn = Ramp(4, 1, 1);
    turn.push_back(SpeedByte(0, 0));
    for (int b : Ramp(0, 4, 0)) turn.push_back(b);
    EXPECT_EQ(SpeedBytes(), turn);

    mark = serial.written.size();
    panels = FakeDeskPanels();
    desk->BrakeToStop(0);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 14}}));
    EXPECT_TRUE(SentSinceMark().empty());
    RunFor(700);
    EXPECT_EQ(SpeedBytes(), Ramp(4, 0, 0));
}

// The light has no momentum, and a lever sets the target once: its unchanged reading on the
// following polls does not start the walk again.
TEST_F(MomentumDeskTest, LightGoesOutAtOnceAndALeverSetsTheTarget) {
    desk->SetJoystickControlled(true, *profile);
    gameport.step[0] = 14;
    gameport.step[1] = 0;
    RunFor(120);
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 0}}));
    EXPECT_EQ(desk->Target(0), (DriveState{14, 1}));
    RunFor(500);
    const int reached = doc->Slots[0].SpeedStep;
    ASSERT_GT(reached, 0);
    ASSERT_EQ(SpeedBytes(), Ramp(0, reached, 1));

    mark = serial.written.size();
    desk->ToggleLight(0);
    ASSERT_EQ(SpeedBytes(), std::vector<int>{SpeedByte(reached, 1, 0)});
    RunFor(2400);
    EXPECT_EQ(doc->Slots[0].SpeedStep, 14);
    EXPECT_EQ(panels.sliderMoves.size(), 1u);
}

// While a dialog holds the line nothing reaches the loco, so the walk waits; afterwards it
// goes on from the step the loco has, one step at a time.
TEST_F(MomentumDeskTest, AWalkWaitsWhileADialogHoldsTheLine) {
    desk->SetTargetStep(0, 14);
    RunFor(650);
    const int reached = doc->Slots[0].SpeedStep;
    ASSERT_GT(reached, 0);
    sendEnabled = 0;
    RunFor(2000);
    EXPECT_EQ(doc->Slots[0].SpeedStep, reached);
    sendEnabled = 1;
    mark = serial.written.size();
    RunFor(450);
    const std::vector<int> resumed = SpeedBytes();
    ASSERT_FALSE(resumed.empty());
    EXPECT_EQ(resumed.front(), SpeedByte(reached + 1, 1));
    EXPECT_LE(resumed.size(), 3u);
}

// A loco without momentum keys drives as it always did: every input sends at once, and the
// ticks add nothing.
TEST_F(MomentumDeskTest, ALocoWithoutMomentumSendsAtOnce) {
    desk->SetTargetStep(1, 9);
    desk->SetReverse(1);
    desk->SetReverse(1);
    desk->BrakeToStop(1);
    EXPECT_EQ(SpeedBytes(), (std::vector<int>{SpeedByte(9, 1), SpeedByte(9, 0), SpeedByte(9, 0),
                                              SpeedByte(0, 0)}));
    mark = serial.written.size();
    RunFor(2000);
    EXPECT_TRUE(SentSinceMark().empty());
}

}  // namespace
