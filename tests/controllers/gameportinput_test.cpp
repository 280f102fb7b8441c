// SPDX-License-Identifier: GPL-3.0-or-later
#include "gameportinput.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fakejoysticks.h"
#include "profile.h"
#include "tempfolder.h"

namespace {

constexpr int EndToEnd = 0;
constexpr int Centred = 1;
constexpr int Forward = 1;
constexpr int Reverse = 0;

struct Reading {
    int halvedPosition;
    int step;
    int direction;
};

// Joystick A's X axis at a halved position; the low bit that halving drops is set, so a
// position that forgot to halve would read differently.
JoystickPosition AtX(int halved, unsigned buttons = 0) {
    JoystickPosition position;
    position.X = static_cast<uint16_t>(halved * 2 + 1);
    position.Y = 32768;
    position.Buttons = buttons;
    return position;
}

class GameportTest : public ::testing::Test {
protected:
    void WriteProfile(const std::string& text) {
        WriteBytes(folder.File("Movena.ini"), text);
        gameport.UseProfile(&profile);
        gameport.LoadCalibration();
    }

    // Polls with joystick A's X axis at the position, button 1 held.
    Reading ReadAxis0(int halved, int mode) {
        joysticks.position[0] = AtX(halved, JoystickButton1);
        gameport.Poll(mode);
        return {halved, gameport.StepReading(0), gameport.DirectionReading(0)};
    }

    TempFolder folder;
    Profile profile{folder.File("Movena.ini")};
    FakeJoysticks joysticks;
    CGameportInput gameport{joysticks};
};

void ExpectReadings(const std::vector<Reading>& table, const std::function<Reading(int)>& read) {
    for (const Reading& row : table) {
        const Reading got = read(row.halvedPosition);
        EXPECT_EQ(got.step, row.step) << "position " << row.halvedPosition;
        EXPECT_EQ(got.direction, row.direction) << "position " << row.halvedPosition;
    }
}

}  // namespace

TEST_F(GameportTest, EndToEndStepsOfTheDefaultCalibration) {
    const std::vector<Reading> table = {
        {0, 0, Forward},      {5999, 0, Forward},   {6000, 1, Forward},   {7999, 1, Forward},
        {8000, 2, Forward},   {9999, 2, Forward},   {10000, 3, Forward},  {29999, 12, Forward},
        {30000, 13, Forward}, {31999, 13, Forward}, {32000, 14, Forward}, {32767, 14, Forward},
    };
    ExpectReadings(table, [this](int p) { return ReadAxis0(p, EndToEnd); });
}

TEST_F(GameportTest, CentredStepsOfTheDefaultCalibration) {
    const std::vector<Reading> table = {
        {0, 14, Reverse},     {1, 13, Reverse},     {1000, 13, Reverse},  {1001, 12, Reverse},
        {12001, 1, Reverse},  {13000, 1, Reverse},  {13001, 0, Reverse},  {15999, 0, Reverse},
        {16000, 0, Forward},  {18999, 0, Forward},  {19000, 1, Forward},  {19999, 1, Forward},
        {31000, 13, Forward}, {31999, 13, Forward}, {32000, 14, Forward}, {32767, 14, Forward},
    };
    ExpectReadings(table, [this](int p) { return ReadAxis0(p, Centred); });
}

TEST_F(GameportTest, AnyModeOtherThanOneIsEndToEnd) {
    EXPECT_EQ(ReadAxis0(0, 2).step, 0);
    EXPECT_EQ(ReadAxis0(32000, -1).step, 14);
}

TEST_F(GameportTest, EndToEndDirectionComesFromEachAxisButton) {
    struct Case {
        int joystick;
        unsigned buttons;
        std::array<int, 2> directions;  // of the joystick's X and Y axis
    };
    const Case cases[] = {
        {0, 0, {Reverse, Reverse}},
        {0, JoystickButton1, {Forward, Reverse}},
        {0, JoystickButton2, {Reverse, Forward}},
        {1, JoystickButton1 | JoystickButton2, {Forward, Forward}},
        {1, JoystickButton2, {Reverse, Forward}},
    };
    for (const Case& c : cases) {
        joysticks.position[c.joystick].Buttons = c.buttons;
        gameport.Poll(EndToEnd);
        EXPECT_EQ(gameport.DirectionReading(2 * c.joystick), c.directions[0]) << c.buttons;
        EXPECT_EQ(gameport.DirectionReading(2 * c.joystick + 1), c.directions[1]) << c.buttons;
    }
}

TEST_F(GameportTest, UpperEndBelowLowerEndReadsInvertedEndToEndAndStopCentred) {
    WriteProfile("[Gameport]\nOT_1=0\nUT_1=32000\n");
    EXPECT_EQ(ReadAxis0(0, EndToEnd).step, 14);
    EXPECT_EQ(ReadAxis0(16000, EndToEnd).step, 6);
    EXPECT_EQ(ReadAxis0(32000, EndToEnd).step, 0);
    for (int p : {0, 8000, 16000, 24000, 32767}) EXPECT_EQ(ReadAxis0(p, Centred).step, 0) << p;
}

// Ends that coincide leave no travel: such an axis reads stop wherever it stands.
TEST_F(GameportTest, ACalibrationWithoutTravelReadsStop) {
    for (const char* profileText :
         {"[Gameport]\nOT_1=16000\nUT_1=16000\n", "[Gameport]\nOT_1=16001\nUT_1=16000\n"}) {
        WriteProfile(profileText);
        for (int p : {0, 15999, 16000, 16001, 32767}) {
            EXPECT_EQ(ReadAxis0(p, Centred).step, 0) << profileText << p;
        }
    }
    WriteProfile("[Gameport]\nOT_1=16000\nUT_1=16000\n");
    for (int p : {0, 16000, 32767}) EXPECT_EQ(ReadAxis0(p, EndToEnd).step, 0) << p;
}

// Hand-edited calibrations at the ends of 32 bits overflowed the differences of ComputeStep.
TEST_F(GameportTest, ExtremeCalibrationValuesOverflowedComputeStep) {
    struct Case {
        const char* profileText;
        int position, mode, step;
    };
    const Case cases[] = {
        // The position lies a little above the middle of the whole 32-bit travel.
        {"[Gameport]\nOT_1=2147483647\nUT_1=-2147483648\n", 16000, EndToEnd, 6},
        {"[Gameport]\nOT_1=2147483647\nUT_1=-2147483648\n", 16000, Centred, 0},
        {"[Gameport]\nOT_1=-2147483648\nUT_1=2147483647\n", 16000, EndToEnd, 5},
        {"[Gameport]\nOT_1=2147483647\nUT_1=0\n", 32767, Centred, 13},
        {"[Gameport]\nOT_1=32000\nUT_1=-2147483648\n", 32767, EndToEnd, 14},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profileText);
        WriteProfile(c.profileText);
        EXPECT_EQ(ReadAxis0(c.position, c.mode).step, c.step);
    }
}

TEST_F(GameportTest, TheMiddleFollowsTheLowerEnd) {
    WriteProfile("[Gameport]\nOT_1=32100\nUT_1=100\n");
    const Reading atMiddle = ReadAxis0(16100, Centred);
    EXPECT_EQ(atMiddle.step, 0);
    EXPECT_EQ(atMiddle.direction, Forward);
    const Reading below = ReadAxis0(16099, Centred);
    EXPECT_EQ(below.step, 0);
    EXPECT_EQ(below.direction, Reverse);
    EXPECT_EQ(ReadAxis0(50, EndToEnd).step, 0);  // below the lower end
}

TEST_F(GameportTest, AnAbsentJoystickKeepsItsAxesAndReportsWhy) {
    joysticks.result[1] = JoystickResult::Unplugged;
    joysticks.position[0].X = 65535;
    joysticks.position[0].Y = 65535;
    joysticks.position[1].X = 65535;
    int resultA = -1;
    int resultB = -1;
    gameport.Poll(EndToEnd, resultA, resultB);

    EXPECT_EQ(resultA, JoystickResult::Read);
    EXPECT_EQ(resultB, JoystickResult::Unplugged);
    EXPECT_EQ(gameport.StepReading(0), 14);
    EXPECT_EQ(gameport.StepReading(1), 14);
    EXPECT_TRUE(gameport.AxisReadable(1));
    EXPECT_FALSE(gameport.AxisReadable(2));
    EXPECT_FALSE(gameport.AxisReadable(3));
    for (int axis : {2, 3}) {
        EXPECT_EQ(gameport.StepReading(axis), 0);
        EXPECT_EQ(gameport.DirectionReading(axis), Forward);
    }
    // A joystick that goes away keeps its last readings.
    joysticks.result[0] = JoystickResult::Unplugged;
    joysticks.position[0].X = 0;
    gameport.Poll(EndToEnd, resultA, resultB);
    EXPECT_EQ(gameport.StepReading(0), 14);
}

TEST_F(GameportTest, CalibrationTakesTheHalvedPositionAndWritesItAtOnce) {
    WriteProfile("");
    joysticks.position[1].X = 401;
    joysticks.position[1].Y = 64001;
    gameport.SetLowerEnd(2);
    gameport.SetUpperEnd(3);
    EXPECT_EQ(gameport.LowerEnd(2), 200);
    EXPECT_EQ(gameport.UpperEnd(3), 32000);
    EXPECT_EQ(ReadBytes(folder.File("Movena.ini")), "[Gameport]\nUT_3=200\nOT_4=32000\n");

    // A fresh object reads them back; the others keep their defaults.
    CGameportInput again(joysticks);
    again.UseProfile(&profile);
    again.LoadCalibration();
    EXPECT_EQ(again.LowerEnd(2), 200);
    EXPECT_EQ(again.UpperEnd(3), 32000);
    EXPECT_EQ(again.UpperEnd(0), CGameportInput::DefaultUpperEnd);
    EXPECT_EQ(again.LowerEnd(0), CGameportInput::DefaultLowerEnd);
}

TEST_F(GameportTest, CalibrationWithTheJoystickUnpluggedWritesTheOldValue) {
    WriteProfile("[Gameport]\nOT_1=31000\n");
    joysticks.result[0] = JoystickResult::Unplugged;
    joysticks.position[0].X = 100;
    gameport.SetUpperEnd(0);
    gameport.SetLowerEnd(0);
    EXPECT_EQ(gameport.UpperEnd(0), 31000);
    EXPECT_EQ(gameport.LowerEnd(0), 0);
    EXPECT_EQ(ReadBytes(folder.File("Movena.ini")), "[Gameport]\nOT_1=31000\nUT_1=0\n");
}
