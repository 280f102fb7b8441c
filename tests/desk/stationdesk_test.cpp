// SPDX-License-Identifier: GPL-3.0-or-later
// The desk on a station family with 126 speeds and functions: what reaches the family, how the
// desk's own steps and a remote throttle's finer speeds meet, the station's own word on a loco
// and a station that started anew.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "desklistener.h"
#include "deskworld.h"
#include "functionkeys.h"
#include "linksender.h"
#include "recordingfamily.h"
#include "throttledesk.h"

namespace {

class CountingListener : public DeskListener {
public:
    void PanelChanged(int panel) override { changed.push_back(panel); }
    void PowerChanged() override { ++powerChanges; }
    std::vector<int> changed;
    int powerChanges = 0;
};

LocoState Loco(int address, int speed, int direction, uint32_t functions) {
    LocoState state;
    state.Address = address;
    state.Speed = speed;
    state.Direction = direction;
    state.Functions = functions;
    return state;
}

// Panel 1 drives loco 3 (2.8 s up, 1.4 s down, km/h 10 × step), panel 2 loco 4 without
// momentum, the others nothing.
class StationDeskTest : public ::testing::Test, protected DeskWorld {
protected:
    void SetUp() override {
        std::string kmh;
        for (int n = 0; n < 15; ++n) {
            kmh += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(10 * n) + "\n";
        }
        LoadDocument(
            "[System]\nLocAutoRefresh=60000\n"
            "[LocDef_03]\nName=Güterzug\nAcceleration=28\nBraking=14\nF2Latch=0\n" +
            kmh +
            "[LocDef_04]\nName=Rangierlok\n"
            "[LastSelection]\nLoc1=3\nLoc2=4\n");
        sender.SetFamily(family);
        desk = std::make_unique<CThrottleDesk>(*doc, link, sendEnabled, clock, timers, messages,
                                               status, panels, &gameport, nullptr);
        desk->UseSender(sender);
        desk->UseStationRange(family.TopSpeed(), family.HighestFunction(),
                              family.SwitchesTrackPower());
        desk->ReadSettings(*profile);
        desk->AddListener(&listener);
        desk->StartCycle();
        RunFor(1500);
        family.sent.clear();
        panels = FakeDeskPanels();
    }
    void TearDown() override { desk->RemoveListener(&listener); }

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
    // The speeds that reached the family for a slot since the last clear.
    std::vector<int> Speeds(int slot) const {
        std::vector<int> speeds;
        for (const auto& [s, state] : family.sent) {
            if (s == slot) speeds.push_back(state.Speed);
        }
        return speeds;
    }

    RecordingFamily family;
    LinkSender sender{link, clock};
    FakeDeskPanels panels;
    FakeGameport gameport;
    CountingListener listener;
    std::unique_ptr<CThrottleDesk> desk;
};

// Without momentum a remote throttle's speed goes out as it is, and the panel's step is the
// speed rounded up; the desk's own step 14 is 126.
TEST_F(StationDeskTest, ARemoteSpeedGoesOutExactlyWithoutMomentum) {
    const struct {
        int speed;
        int step;
    } cases[] = {{63, 7}, {60, 7}, {1, 1}, {126, 14}, {200, 14}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speed);
        family.sent.clear();
        desk->SetSpeed(1, c.speed);
        const int expected = std::min(c.speed, 126);
        EXPECT_EQ(Speeds(1), std::vector<int>{expected});
        EXPECT_EQ(doc->Slots[1].SpeedStep, c.step);
        EXPECT_EQ(desk->Speed(1), expected);
        EXPECT_EQ(desk->TargetSpeed(1), expected);
        EXPECT_EQ(panels.sliderMoves.back(), (std::pair<int, int>{1, 14 - c.step}));
    }
}

// With momentum the loco walks the desk's steps (step × 9) and arrives at the speed asked for.
TEST_F(StationDeskTest, ARemoteSpeedIsReachedWithMomentumInDeskSteps) {
    desk->SetSpeed(0, 63);
    EXPECT_TRUE(Speeds(0).empty());
    EXPECT_EQ(desk->TargetSpeed(0), 63);
    RunFor(2000);
    EXPECT_EQ(Speeds(0), (std::vector<int>{9, 18, 27, 36, 45, 54, 63}));

    family.sent.clear();
    desk->SetSpeed(0, 40);
    RunFor(1000);
    EXPECT_EQ(Speeds(0), (std::vector<int>{54, 40}));
    EXPECT_EQ(desk->Speed(0), 40);
    EXPECT_EQ(desk->Trend(0), MomentumStepper::Trend::Steady);
}

// After a speed between the desk's steps every way the desk itself moves the loco (slider and
// keys, a lever) goes back to multiples of 9; the light and the direction keep the speed.
TEST_F(StationDeskTest, TheDesksOwnInputGoesBackToMultiplesOfNine) {
    desk->SetSpeed(1, 60);
    desk->ToggleLight(1);
    desk->SetReverse(1);
    desk->SetForward(1);
    EXPECT_EQ(Speeds(1), (std::vector<int>{60, 60, 60, 60}));

    family.sent.clear();
    desk->SetTargetStep(1, 8);
    desk->SetTargetStep(1, 7);
    EXPECT_EQ(Speeds(1), (std::vector<int>{72, 63}));

    family.sent.clear();
    desk->SetSpeed(1, 60);
    desk->ApplyControllerReading(1, 1, 1, 8);
    desk->ApplyControllerReading(1, 1, 1, 7);
    EXPECT_EQ(Speeds(1), (std::vector<int>{60, 72, 63}));

    // A stop forgets the finer speed too: the next desk step is a multiple of 9.
    family.sent.clear();
    desk->SetSpeed(1, 60);
    desk->StopNow(1);
    desk->SetTargetDirection(1, 1);
    desk->SetTargetStep(1, 7);
    EXPECT_EQ(Speeds(1), (std::vector<int>{60, 0, 0, 63}));
}

// The speed display: the loco's km/h between its two steps on this family, its step's value on
// the first.
TEST_F(StationDeskTest, TheDisplayShowsKmhBetweenTheSteps) {
    const struct {
        int speed;
        int kmh;
    } cases[] = {{0, 0}, {63, 70}, {60, 67}, {58, 64}, {1, 1}, {125, 139}, {126, 140}};
    for (const auto& c : cases) {
        desk->SetSpeed(0, c.speed);
        RunFor(3000);
        EXPECT_EQ(desk->SpeedKmh(0), c.kmh) << c.speed;
    }
    desk->UseStationRange(14, 0, false);
    desk->SetSpeedStep(0, 6);
    RunFor(3000);
    EXPECT_EQ(desk->SpeedKmh(0), 60);
}

// The station's word on a loco: the panel driving it takes it as it is and sends nothing; a
// loco in no panel changes nothing; a walk under way ends where the station says the loco is.
TEST_F(StationDeskTest, TheStationsWordIsTakenWithoutAnswer) {
    desk->SetSpeed(0, 126);
    RunFor(500);
    ASSERT_EQ(desk->Trend(0), MomentumStepper::Trend::Accelerating);
    family.sent.clear();
    listener.changed.clear();
    panels = FakeDeskPanels();

    desk->ApplyStationState(Loco(3, 21, 0, LocoState::LightFunction | 1u << 2));
    const ThrottleSlot& slot = doc->Slots[0];
    EXPECT_EQ(desk->Speed(0), 21);
    EXPECT_EQ(slot.SpeedStep, 3);
    EXPECT_EQ(slot.Direction, 0);
    EXPECT_EQ(slot.Headlight, 1);
    EXPECT_TRUE(desk->Function(0, 2));
    EXPECT_FALSE(desk->Function(0, 1));
    EXPECT_EQ(desk->Trend(0), MomentumStepper::Trend::Steady);
    EXPECT_EQ(desk->TargetSpeed(0), 21);
    EXPECT_EQ(listener.changed, std::vector<int>{0});
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 11}}));

    desk->ApplyStationState(Loco(50, 100, 1, 0));
    desk->ApplyStationState(Loco(LocoState::NoLoco, 100, 1, 0));
    EXPECT_EQ(listener.changed, std::vector<int>{0});
    RunFor(3000);
    EXPECT_TRUE(family.sent.empty());
    EXPECT_EQ(desk->Speed(0), 21);
}

// A station that started anew: every occupied panel stands at 0 with its direction and
// functions and goes out again; an empty panel sends nothing; the power is off.
TEST_F(StationDeskTest, AStationThatRebootedGetsEveryPanelAtZero) {
    desk->SetSpeed(1, 60);
    desk->SetReverse(1);
    desk->SetFunction(1, 2, true);
    desk->ToggleLight(1);
    desk->SetSpeed(0, 126);
    RunFor(500);
    family.sent.clear();

    desk->StationRebooted();
    ASSERT_EQ(family.sent.size(), 2u);
    EXPECT_EQ(family.sent[0].first, 0);
    EXPECT_EQ(family.sent[0].second, Loco(3, 0, 1, LocoState::LightFunction));
    EXPECT_EQ(family.sent[1].first, 1);
    EXPECT_EQ(family.sent[1].second, Loco(4, 0, 0, 1u << 2));
    EXPECT_EQ(desk->Power(), TrackPower::Off);
    EXPECT_EQ(listener.powerChanges, 1);
    RunFor(3000);
    EXPECT_EQ(family.sent.size(), 2u);
}

// The station says who it is: the station pane gets its name and version, which no packet's
// word wipes; a new family has not said who it is yet. A refusal that names no command is
// shown in the message line, not acted on.
TEST_F(StationDeskTest, TheStationPaneNamesTheStationUntilTheFamilyChanges) {
    StationEvent refused;
    refused.kind = StationEvent::Kind::Refused;
    desk->TakeStationEvent(refused);
    EXPECT_EQ(status.notices, std::vector<std::string>{"Zentrale meldet Fehler"});
    EXPECT_TRUE(family.sent.empty());

    StationEvent identified;
    identified.kind = StationEvent::Kind::Identified;
    identified.text = "DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD";
    desk->TakeStationEvent(identified);
    EXPECT_EQ(status.stations, std::vector<std::string>{"DCC-EX 5.6.0"});
    EXPECT_EQ(desk->StationName(), "DCC-EX 5.6.0, MEGA, STANDARD_MOTOR_SHIELD");
    desk->UseStationRange(14, 0, false);
    EXPECT_TRUE(desk->StationName().empty());
}

// A lever that still stands at speed does not start its loco again after the reboot: it drives
// once it has been back at 0.
TEST_F(StationDeskTest, ALeverWaitsForZeroAfterAReboot) {
    desk->SetJoystickControlled(true, *profile);
    gameport.step[1] = 5;
    RunFor(200);
    ASSERT_EQ(desk->Speed(1), 45);

    desk->StationRebooted();
    RunFor(500);
    EXPECT_EQ(desk->Speed(1), 0);
    gameport.step[1] = 0;
    RunFor(200);
    gameport.step[1] = 2;
    RunFor(200);
    EXPECT_EQ(desk->Speed(1), 18);
}

// Functions: F1..F28 on this family, F0 is the light; an empty panel takes none. The first
// family carries the light alone and its wire stays as it was.
TEST_F(StationDeskTest, FunctionsGoOutWithinTheFamilysRange) {
    EXPECT_TRUE(desk->SetFunction(1, 28, true));
    EXPECT_FALSE(desk->SetFunction(1, 29, true));
    EXPECT_TRUE(desk->SetFunction(1, 0, false));
    ASSERT_EQ(family.sent.size(), 2u);
    EXPECT_EQ(family.sent[1].second.Functions, 1u << 28);
    EXPECT_FALSE(desk->SetFunction(2, 1, true));

    desk->UseStationRange(14, 0, false);
    family.sent.clear();
    EXPECT_FALSE(desk->SetFunction(1, 1, true));
    EXPECT_TRUE(family.sent.empty());
}

// The function keys: a latching function toggles at each press, a momentary one (F2 of loco 3)
// is on while held and goes off at the release on the loco it was pressed for.
TEST_F(StationDeskTest, FunctionKeysLatchOrActWhileHeld) {
    FunctionKeys keys(*desk, *doc, status);
    keys.Press(0, 1);
    keys.Release(1);
    EXPECT_TRUE(desk->Function(0, 1));
    keys.Press(0, 1);
    keys.Release(1);
    EXPECT_FALSE(desk->Function(0, 1));
    ASSERT_EQ(family.sent.size(), 2u);

    family.sent.clear();
    keys.Press(0, 2);
    EXPECT_TRUE(desk->Function(0, 2));
    keys.Press(0, 2);  // still held: not a press
    keys.Release(2);
    EXPECT_FALSE(desk->Function(0, 2));
    EXPECT_EQ(family.sent.size(), 2u);
    EXPECT_TRUE(status.notices.empty());

    // Loco 4 has no momentary functions; loco 3's F2 goes off when the window loses the keys.
    keys.Press(1, 2);
    keys.Release(2);
    EXPECT_TRUE(desk->Function(1, 2));
    keys.Press(0, 2);
    keys.ReleaseAll();
    EXPECT_FALSE(desk->Function(0, 2));

    // Another loco picked while the key was held never gets the release.
    keys.Press(0, 2);
    desk->SelectLoco(0, 7);
    family.sent.clear();
    keys.Release(2);
    EXPECT_TRUE(family.sent.empty());
}

// Where no function can be switched nothing goes out and the message pane says why, once for
// each press.
TEST_F(StationDeskTest, FunctionKeysThatCannotSwitchSayWhy) {
    FunctionKeys keys(*desk, *doc, status);
    keys.Press(2, 1);
    keys.Release(1);
    EXPECT_EQ(status.notices, std::vector<std::string>{"Regler 3 fährt keine Lok"});

    status.notices.clear();
    desk->UseStationRange(14, 0, false);
    for (int press = 0; press < 2; ++press) {
        keys.Press(0, 2);
        keys.Release(2);
    }
    EXPECT_TRUE(family.sent.empty());
    EXPECT_EQ(status.notices,
              std::vector<std::string>(2, "Funktionen ab F1 kann diese Zentrale nicht schalten"));

    status.notices.clear();
    desk->UseStationRange(126, 8, false);
    keys.Press(0, 9);
    keys.Press(0, 8);
    EXPECT_EQ(status.notices, std::vector<std::string>{"F9 kann diese Zentrale nicht schalten"});
    EXPECT_EQ(family.sent.size(), 1u);
}

}  // namespace
