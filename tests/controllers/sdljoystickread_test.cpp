// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdljoystickread.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

// SDL's own joystick code with a virtual joystick in place of a device. Real devices would
// come first in SDL's list, so a machine with a joystick plugged in skips these tests.
class SdlJoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_SetHint(SDL_HINT_JOYSTICK_HIDAPI, "0");
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
    }
    void TearDown() override {
        Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    void Attach() {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 2, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        virtualJoystick = SDL_JoystickOpen(index);
        ASSERT_NE(virtualJoystick, nullptr) << SDL_GetError();
        instance = SDL_JoystickInstanceID(virtualJoystick);
    }
    void Detach() {
        if (virtualJoystick == nullptr) return;
        SDL_JoystickClose(virtualJoystick);
        virtualJoystick = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == instance) SDL_JoystickDetachVirtual(i);
        }
    }

    SDL_Joystick* virtualJoystick = nullptr;
    SDL_JoystickID instance = -1;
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
