// SPDX-License-Identifier: GPL-3.0-or-later
// The real desk in this process, with SDL's own joystick code reading a virtual joystick, and
// the real link to the simulator over a pseudo-terminal.
#include <SDL.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <chrono>
#include <functional>

#include "commandids.h"
#include "deskrun.h"
#include "desktemplate.h"
#include "handcontrollerset.h"
#include "mainframe.h"
#include "movenaapp.h"
#include "recordingmessagesink.h"
#include "steadytickclock.h"
#include "trainview.h"
#include "virtualjoystick.h"

namespace {

using namespace std::chrono_literals;

constexpr unsigned Forward = 0x20;
constexpr unsigned Light = 0x10;
constexpr unsigned SpeedBase = 0x40;

// The desk as the program runs it, minus the splash screen.
struct DeskInThisProcess {
    explicit DeskInThisProcess(DeskRun& run) {
        app.Controllers = &controllers;
        app.LocateProfile((run.Folder() / "movena").string());
        desk = std::make_unique<CDeskTemplate>(app, clock, messages);
        desk->OnFileNew();
        app.OpenLink();
    }

    SteadyTickClock clock;
    RecordingMessageSink messages;
    CMovenaApp app{clock, messages};
    HandControllerSet controllers{clock};
    std::unique_ptr<CDeskTemplate> desk;
};

class JoystickDesk : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(StartSdlJoysticks(), "");
        if (SDL_NumJoysticks() != 0) GTEST_SKIP() << "a real joystick is plugged in";
        device = run.StartSimulator();
        ASSERT_FALSE(device.empty());
    }
    void TearDown() override {
        desk.reset();
        Detach();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Slot 1's refresh lies far off, so every packet after the start comes from a reading.
    void StartDesk(const std::string& systemKeys, bool joystickControlled = true) {
        run.WriteProfile("[System]\nCommDevice=" + device +
                         "\nLocAutoRefresh=600000\nJoystickControlled=" +
                         (joystickControlled ? "1" : "0") + "\n" + systemKeys + "\n" +
                         EightPanels());
        desk = std::make_unique<DeskInThisProcess>(run);
        // The start sends each of the eight slots once.
        ASSERT_TRUE(WaitForPackets([](const auto& packets) { return packets.size() >= 8; }, 10s));
    }

    void Attach(Sint16 x, bool button1) {
        ASSERT_EQ(virtualJoystick.Attach(), "");
        joystick = virtualJoystick.Handle();
        Move(x, button1);
    }
    void Move(Sint16 x, bool button1) {
        SDL_JoystickSetVirtualAxis(joystick, 0, x);
        SDL_JoystickSetVirtualButton(joystick, 0, button1 ? 1 : 0);
    }
    void Detach() {
        virtualJoystick.Detach();
        joystick = nullptr;
    }

    std::vector<ReceivedPacket> SlotPackets(unsigned slot) const {
        std::vector<ReceivedPacket> found;
        for (const auto& packet : run.ReceivedPackets()) {
            if (packet.bytes.size() == 7 && packet.bytes[3] == slot) found.push_back(packet);
        }
        return found;
    }

    // Runs the desk's event loop until the simulator's packets pass the test.
    bool WaitForPackets(const std::function<bool(const std::vector<ReceivedPacket>&)>& done,
                        std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(run.ReceivedPackets())) return true;
            QTest::qWait(20);
        }
        return false;
    }
    // Waits for a packet of slot 1 after the first `after` ones and gives its speed byte.
    unsigned NextSlot1SpeedByte(std::size_t after, std::chrono::milliseconds timeout = 5s) {
        WaitForPackets([&](const auto&) { return SlotPackets(0).size() > after; }, timeout);
        const auto packets = SlotPackets(0);
        return packets.size() > after ? packets[after].bytes[5] : 0;
    }

    DeskRun run;
    std::string device;
    std::unique_ptr<DeskInThisProcess> desk;
    VirtualJoystick virtualJoystick;
    SDL_Joystick* joystick = nullptr;
};

}  // namespace

TEST_F(JoystickDesk, EndToEndAxisDrivesSlot1AndSurvivesUnplugging) {
    Attach(-32768, true);
    StartDesk("JoystickCentered=0\n");
    std::size_t seen = SlotPackets(0).size();
    ASSERT_GE(seen, 1u);
    EXPECT_EQ(SlotPackets(0).back().bytes[5], SpeedBase | Forward | Light | 0);

    // Full travel: step 14, forward while button 1 is held. Nothing else can send slot 1 now
    // but the next poll, which comes every 100 ms or so.
    const auto moved = std::chrono::steady_clock::now();
    Move(32767, true);
    EXPECT_EQ(NextSlot1SpeedByte(seen), SpeedBase | Forward | Light | 14);
    EXPECT_LT(std::chrono::steady_clock::now() - moved, 1s);
    seen = SlotPackets(0).size();

    // Pulled out: the slot keeps its last reading and the desk runs on. Only the missing
    // joystick B was told, once, at the start.
    Detach();
    QTest::qWait(600);
    EXPECT_EQ(SlotPackets(0).size(), seen);
    EXPECT_TRUE(desk->desk->Frame()->isVisible());
    ASSERT_EQ(desk->messages.shown.size(), 1u);
    EXPECT_EQ(desk->messages.shown[0].text,
              "Joystick B ist nicht angeschlossen. Die Regler 3 und 4 bleiben am Pult bedienbar.");

    // Plugged in again: the desk follows it from the next poll on.
    Attach(-32768, false);
    unsigned speedByte = 0;
    ASSERT_TRUE(WaitForPackets(
        [&](const auto&) {
            const auto packets = SlotPackets(0);
            speedByte = packets.back().bytes[5];
            return packets.size() > seen && speedByte == (SpeedBase | Light | 0);
        },
        5s))
        << std::hex << speedByte;
}

TEST_F(JoystickDesk, CentredAxisDrivesBothWaysFromTheMiddle) {
    Attach(0, false);
    StartDesk("JoystickCentered=1\n");
    const std::size_t seen = SlotPackets(0).size();

    Move(-32768, false);
    EXPECT_EQ(NextSlot1SpeedByte(seen), SpeedBase | Light | 14);
    Move(32767, false);
    EXPECT_EQ(NextSlot1SpeedByte(seen + 1), SpeedBase | Forward | Light | 14);
}

// Switched on from "Steuerung", the gameport ignored JoystickCentered and the calibration: a
// self-centring stick at rest drove panels 1 to 4 at step 6 in reverse. Now it reads both, and a
// centred stick at rest sends no step.
TEST_F(JoystickDesk, SwitchedOnFromTheMenuACentredStickAtRestSendsNoStep) {
    Attach(0, false);
    StartDesk("JoystickCentered=1\n", false);
    const std::size_t seen = run.ReceivedPackets().size();
    QAction* command = desk->desk->Frame()->CommandAction(CommandId::JoystickControl);
    ASSERT_NE(command, nullptr);
    command->trigger();
    ASSERT_TRUE(desk->desk->View()->JoystickControlChecked());
    QTest::qWait(1000);
    const auto packets = run.ReceivedPackets();
    for (std::size_t i = seen; i < packets.size(); ++i) {
        EXPECT_EQ(packets[i].bytes[5] & 0x0F, 0u) << "packet " << i;
    }
    // The stick drives panel 1 from the middle, both ways.
    const std::size_t slot1Seen = SlotPackets(0).size();
    Move(-32768, false);
    EXPECT_EQ(NextSlot1SpeedByte(slot1Seen), SpeedBase | Light | 14);
}
