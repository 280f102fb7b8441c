// SPDX-License-Identifier: GPL-3.0-or-later
#include "backgroundgameport.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "fakejoysticks.h"
#include "gameportinput.h"
#include "sdljoystickread.h"
#include "virtualjoystick.h"

namespace {
using namespace std::chrono_literals;

constexpr int EndToEnd = 0;
constexpr int Centred = 1;

// SDL's own reads, noting every thread that read.
class ThreadNotingJoysticks : public JoystickRead {
public:
    int ReadJoystick(int id, JoystickPosition& position) override {
        {
            std::lock_guard lock(mutex_);
            threads_.insert(std::this_thread::get_id());
        }
        return sdl_.ReadJoystick(id, position);
    }
    std::set<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }

private:
    SdlJoystickRead sdl_;
    mutable std::mutex mutex_;
    std::set<std::thread::id> threads_;
};

// Polls as the desk does, every few milliseconds, until the readings pass the test; false
// when they never do.
bool PollUntil(BackgroundGameport& gameport, int centred, const std::function<bool()>& done) {
    for (int i = 0; i < 1000; ++i) {
        gameport.Poll(centred);
        if (done()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return false;
}

class BackgroundGameportSdl : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartSdlJoysticks(), "");
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
        ASSERT_EQ(virtualJoystick.Attach(), "");
        joystick = virtualJoystick.Handle();
    }
    void TearDown() override {
        virtualJoystick.Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    VirtualJoystick virtualJoystick;
    SDL_Joystick* joystick = nullptr;
};

// The desk's thread never reads a joystick: SDL is read on the gameport's own thread, and each
// Poll takes the newest readings from there, turned into steps by the gameport's rules.
TEST_F(BackgroundGameportSdl, JoysticksAreReadOnTheirOwnThreadAndThePollTakesTheReadings) {
    ThreadNotingJoysticks joysticks;
    CGameportInput gameport(joysticks);
    BackgroundGameport background(gameport);
    // Nothing read yet: no axis drives.
    EXPECT_FALSE(background.AxisReadable(0));

    // Full travel with button 1 held: step 14 forward; joystick B is not plugged in.
    SDL_JoystickSetVirtualAxis(joystick, 0, 32767);
    SDL_JoystickSetVirtualButton(joystick, 0, 1);
    ASSERT_TRUE(PollUntil(background, EndToEnd, [&] { return background.AxisReadable(0); }));
    EXPECT_EQ(background.StepReading(0), 14);
    EXPECT_EQ(background.DirectionReading(0), 1);
    EXPECT_FALSE(background.AxisReadable(2));

    // The lever goes back: a later poll brings the new reading.
    SDL_JoystickSetVirtualAxis(joystick, 0, -32768);
    ASSERT_TRUE(PollUntil(background, EndToEnd, [&] { return background.StepReading(0) == 0; }));

    const std::set<std::thread::id> readers = joysticks.Threads();
    ASSERT_EQ(readers.size(), 1u);
    EXPECT_NE(*readers.begin(), std::this_thread::get_id());
}

// A poll answers in the centring mode it asked for; a new calibration drops what was read
// before it, so no panel is driven by a reading of the old settings.
TEST(BackgroundGameport, ReadingsFollowTheModeAskedForAndANewCalibration) {
    FakeJoysticks joysticks;
    joysticks.position[0].X = 0;  // the lever at its lower end
    CGameportInput gameport(joysticks);
    BackgroundGameport background(gameport);
    ASSERT_TRUE(PollUntil(background, Centred, [&] { return background.AxisReadable(0); }));
    EXPECT_EQ(background.StepReading(0), 14);  // centred: full speed in reverse
    EXPECT_EQ(background.DirectionReading(0), 0);

    background.LoadCalibration();
    EXPECT_FALSE(background.AxisReadable(0));
    background.Poll(EndToEnd);
    EXPECT_FALSE(background.AxisReadable(0));
    ASSERT_TRUE(PollUntil(background, EndToEnd, [&] { return background.AxisReadable(0); }));
    EXPECT_EQ(background.StepReading(0), 0);  // end to end: the lower end is stop
}

// While the gameport monitor reads the joysticks itself, the desk's reads wait.
TEST(BackgroundGameport, HeldNoReadRunsUntilResumed) {
    FakeJoysticks joysticks;
    CGameportInput gameport(joysticks);
    BackgroundGameport background(gameport);
    ASSERT_TRUE(PollUntil(background, EndToEnd, [&] { return background.AxisReadable(0); }));
    background.Hold();
    const int reads = joysticks.reads;
    background.Poll(EndToEnd);
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(joysticks.reads, reads);
    background.Resume();
    const uint64_t asked = background.PollsAsked();
    EXPECT_TRUE(PollUntil(background, EndToEnd, [&] { return background.PollShown() >= asked; }));
}

}  // namespace
