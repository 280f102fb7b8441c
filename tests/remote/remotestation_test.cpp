// SPDX-License-Identifier: GPL-3.0-or-later
// The session core on a station with 126 speeds, functions up to F28 and a power switch.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "finestationfixture.h"
#include "remoteclient.h"
#include "remotespeed.h"

namespace {

// What a client was told: each loco as it came, and how often the power changed.
struct LocoObserver : RemoteObserver {
    void LocoChanged(const RemoteLoco& loco) override { locos.push_back(loco); }
    void LocoLost(int) override {}
    void PowerChanged() override { ++powerChanges; }

    std::vector<RemoteLoco> locos;
    int powerChanges = 0;
};

class RemoteStationTest : public ::testing::Test, protected FineRemoteWorld {};

// One rule for both ranges: a fraction of full speed is the nearest speed of the range, and
// anything above 0 moves.
TEST(RemoteSpeedTest, AFractionIsTheNearestSpeedOfEitherRange) {
    struct Row {
        double fraction;
        int fourteen;
        int fine;
    };
    const Row rows[] = {
        {0.0, 0, 0},          {-1.0, 0, 0},        {1.0 / 126, 1, 1},  {0.5, 7, 63},
        {63.0 / 126, 7, 63}, {21.0 / 126, 2, 21}, {1.0, 14, 126},     {1.5, 14, 126},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(RemoteSpeed::SpeedOfFraction(row.fraction, 14), row.fourteen) << row.fraction;
        EXPECT_EQ(RemoteSpeed::SpeedOfFraction(row.fraction, 126), row.fine) << row.fraction;
        EXPECT_EQ(RemoteSpeed::StepOfFraction(row.fraction), row.fourteen) << row.fraction;
    }
    EXPECT_DOUBLE_EQ(RemoteSpeed::FractionOfSpeed(63, 126), 0.5);
    EXPECT_DOUBLE_EQ(RemoteSpeed::FractionOfSpeed(7, 14), 0.5);
}

TEST_F(RemoteStationTest, AnyFineSpeedGoesOutAndEveryOtherHolderHearsIt) {
    LocoObserver watching;
    RemoteClient phone(*remote, nullptr);
    RemoteClient other(*remote, &watching);
    ASSERT_TRUE(phone.Acquire(3).Done());
    ASSERT_TRUE(other.Acquire(3).Done());

    for (int speed : {63, 64, 1, 126, 0}) {
        SCOPED_TRACE(speed);
        ASSERT_TRUE(phone.SetSpeed(3, speed).Done());
        EXPECT_EQ(family.Last(0).Speed, speed);
        EXPECT_EQ(desk->Speed(0), speed);
        ASSERT_FALSE(watching.locos.empty());
        EXPECT_EQ(watching.locos.back().FineSpeed, speed);
        EXPECT_EQ(watching.locos.back().Speed(126), speed);
        EXPECT_EQ(watching.locos.back().Step, (speed + 8) / 9) << "the desk's step, rounded up";
    }
}

// F0 is the light and switches on each press; F1 latches; F2 acts only while pressed, as the
// roster says. Every change goes to the station at once; the function list stops at F28.
TEST_F(RemoteStationTest, FunctionKeysLatchOrActWhilePressedAsTheRosterSays) {
    RemoteClient phone(*remote, nullptr);
    ASSERT_TRUE(phone.Acquire(3).Done());
    constexpr uint32_t F0 = 1u, F1 = 1u << 1, F2 = 1u << 2;
    struct Step {
        const char* what;
        std::function<RemoteOutcome()> act;
        uint32_t functions;  // as the station then has them
    };
    const Step steps[] = {
        {"F1 press", [&] { return phone.PressFunction(3, 1); }, F0 | F1},
        {"F1 release", [&] { return phone.ReleaseFunction(3, 1); }, F0 | F1},
        {"F2 press", [&] { return phone.PressFunction(3, 2); }, F0 | F1 | F2},
        {"F2 release", [&] { return phone.ReleaseFunction(3, 2); }, F0 | F1},
        {"F1 press again", [&] { return phone.PressFunction(3, 1); }, F0},
        {"F0 press", [&] { return phone.PressFunction(3, 0); }, 0},
        {"F0 release", [&] { return phone.ReleaseFunction(3, 0); }, 0},
        {"F28 on", [&] { return phone.SetFunction(3, 28, true); }, 1u << 28},
        {"F0 on", [&] { return phone.SetFunction(3, 0, true); }, F0 | 1u << 28},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.act().Done());
        EXPECT_EQ(family.Last(0).Functions, step.functions);
        EXPECT_EQ(phone.Loco(3)->Functions, step.functions & ~F0);
    }
    const std::size_t sent = family.states.size();
    EXPECT_EQ(phone.SetFunction(3, 29, true).Refusal, CRemoteDesk::NoFunctionRefusal(29));
    EXPECT_EQ(phone.PressFunction(3, 29).Refusal, CRemoteDesk::NoFunctionRefusal(29));
    EXPECT_TRUE(phone.SetFunction(3, 28, true).Done()) << "already on: nothing more goes out";
    EXPECT_EQ(family.states.size(), sent);
    EXPECT_EQ(phone.SetFunction(7, 1, true).Refusal, CRemoteDesk::NotHeldRefusal(7));
}

// A loco driven from elsewhere: the station's word reaches every holder (speed, direction,
// light, functions) and nothing is sent back.
TEST_F(RemoteStationTest, TheStationsWordReachesEveryHolderAndNothingGoesBack) {
    LocoObserver first;
    LocoObserver second;
    RemoteClient phone(*remote, &first);
    RemoteClient page(*remote, &second);
    ASSERT_TRUE(phone.Acquire(3).Done());
    ASSERT_TRUE(page.Acquire(3).Done());
    const std::size_t sent = family.states.size();

    StationSays(3, 21, 0, LocoState::LightFunction | 1u << 5);

    for (const LocoObserver* observer : {&first, &second}) {
        ASSERT_EQ(observer->locos.size(), 1u);
        const RemoteLoco& told = observer->locos.back();
        EXPECT_EQ(told.FineSpeed, 21);
        EXPECT_EQ(told.Step, 3);
        EXPECT_FALSE(told.Forward);
        EXPECT_TRUE(told.Light);
        EXPECT_EQ(told.Functions, 1u << 5);
    }
    EXPECT_EQ(family.states.size(), sent);
    EXPECT_FALSE(phone.DrivesAlone(3)) << "driven elsewhere: a drop does not stop it";
}

TEST_F(RemoteStationTest, TrackPowerSwitchesThroughTheDeskAndEveryClientHearsTheStation) {
    LocoObserver watching;
    RemoteClient phone(*remote, &watching);

    EXPECT_TRUE(remote->SetTrackPower(true).Done());
    EXPECT_TRUE(remote->SetTrackPower(false).Done());
    EXPECT_EQ(family.power, (std::vector<bool>{true, false}));
    EXPECT_EQ(watching.powerChanges, 0) << "the station's word, not the request, is told";

    desk->ApplyStationPower(TrackPower::On);
    EXPECT_EQ(remote->Power(), TrackPower::On);
    EXPECT_EQ(watching.powerChanges, 1);

    // While a dialog holds the desk power may go off, never on.
    sendEnabled = 0;
    EXPECT_EQ(remote->SetTrackPower(true).Refusal, CRemoteDesk::BusyRefusal());
    EXPECT_TRUE(remote->SetTrackPower(false).Done());
    EXPECT_EQ(family.power, (std::vector<bool>{true, false, false}));
}

// The first family: 14 steps, the light alone, no power switch; the fine speed stays 0.
TEST(RemoteFirstFamilyTest, KeepsItsStepsAndRefusesFunctionsAndPower) {
    RemoteDeskWorld world;
    RemoteClient phone(*world.remote, nullptr);
    ASSERT_TRUE(phone.Acquire(3).Done());
    EXPECT_TRUE(phone.SetSpeed(3, 7).Done());
    EXPECT_EQ(phone.Loco(3)->Step, 7);
    EXPECT_EQ(phone.Loco(3)->FineSpeed, 0);
    EXPECT_EQ(phone.Loco(3)->Speed(world.remote->TopSpeed()), 7);
    EXPECT_EQ(phone.SetFunction(3, 1, true).Refusal, CRemoteDesk::NoFunctionRefusal(1));
    EXPECT_EQ(world.remote->SetTrackPower(true).Refusal, CRemoteDesk::NoPowerRefusal());
    EXPECT_EQ(world.remote->Power(), TrackPower::Unknown);
}

}  // namespace
