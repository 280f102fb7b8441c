// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdljoystickread.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "virtualjoystick.h"

namespace {

// SDL's own joystick code with a virtual joystick in place of a device. Real devices would
// come first in SDL's list, so a machine with a joystick plugged in skips these tests.
class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartSdlJoysticks(), "");
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
    }
    void TearDown() override {
        joystick.Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void Attach() {
        ASSERT_EQ(joystick.Attach(), "");
        virtualJoystick = joystick.Handle();
    }
    void Detach() {
        joystick.Detach();
        virtualJoystick = nullptr;
    }

    VirtualJoystick joystick;
    SDL_Joystick* virtualJoystick = nullptr;
};

}  // namespace

TEST_F(SdlJoystickTest, AxesAndButtonsOnTheGameportScale) {
    SdlJoystickRead read;
    Attach();
    struct Case {
        Sint16 x, y;
        bool button0, button1;
        uint16_t wantX, wantY;
        unsigned wantButtons;
    };
    const Case cases[] = {
        {-32768, 32767, false, false, 0, 65535, 0},
        {0, -1, true, false, 32768, 32767, JoystickButton1},
        {32767, -32768, false, true, 65535, 0, JoystickButton2},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(virtualJoystick, 0, c.x);
        SDL_JoystickSetVirtualAxis(virtualJoystick, 1, c.y);
        SDL_JoystickSetVirtualButton(virtualJoystick, 0, c.button0 ? 1 : 0);
        SDL_JoystickSetVirtualButton(virtualJoystick, 1, c.button1 ? 1 : 0);
        JoystickPosition position;
        ASSERT_EQ(read.ReadJoystick(0, position), JoystickResult::Read);
        EXPECT_EQ(position.X, c.wantX);
        EXPECT_EQ(position.Y, c.wantY);
        EXPECT_EQ(position.Buttons, c.wantButtons);
    }
}

TEST_F(SdlJoystickTest, PluggingAndPullingIsSeenAtTheNextRead) {
    SdlJoystickRead read;
    JoystickPosition position;
    EXPECT_EQ(read.ReadJoystick(0, position), JoystickResult::Unplugged);
    EXPECT_EQ(read.ReadJoystick(1, position), JoystickResult::Unplugged);
    EXPECT_EQ(read.ReadJoystick(2, position), JoystickResult::BadJoystickId);

    Attach();
    SDL_JoystickSetVirtualAxis(virtualJoystick, 0, 32767);
    EXPECT_EQ(read.ReadJoystick(0, position), JoystickResult::Read);
    EXPECT_EQ(position.X, 65535);
    EXPECT_EQ(read.ReadJoystick(1, position), JoystickResult::Unplugged);

    Detach();
    EXPECT_EQ(read.ReadJoystick(0, position), JoystickResult::Unplugged);

    Attach();
    SDL_JoystickSetVirtualAxis(virtualJoystick, 0, -32768);
    EXPECT_EQ(read.ReadJoystick(0, position), JoystickResult::Read);
    EXPECT_EQ(position.X, 0);
}
