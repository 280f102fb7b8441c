// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "remoteclient.h"
#include "remotedeskfixture.h"

namespace {

using Told = std::vector<std::string>;

class RemoteDeskTest : public ::testing::Test, protected RemoteDeskWorld {};

TEST_F(RemoteDeskTest, RosterListsNamedLocosByAddressAndFindsThemByName) {
    EXPECT_EQ(remote->Roster(),
              (std::vector<RosterEntry>{{3, "BR 218"}, {7, "V 100"}, {12, "E 44"}}));
    EXPECT_EQ(remote->AddressNamed("V 100"), 7);
    EXPECT_EQ(remote->AddressNamed("v 100"), std::nullopt);
}

// A loco no panel drives goes into the lowest empty panel as a pick there would put it: the
// empty slot is sent stopped first, then the loco, and the selector shows it.
TEST_F(RemoteDeskTest, AcquirePutsANewLocoIntoTheLowestEmptyPanelAsAPick) {
    RecordingObserver observer;
    RemoteClient phone(*remote, &observer);
    RemoteLoco loco;

    EXPECT_TRUE(phone.Acquire(7, &loco).Done());

    EXPECT_EQ(loco, (RemoteLoco{7, 1, 0, true, true}));
    EXPECT_EQ(serial.Packets(), (std::vector<Packet>{LocoPacket(1, Empty, 0x70),
                                                      LocoPacket(1, 7, 0x70)}));
    EXPECT_EQ(panels.shownSelections, (std::vector<std::pair<int, int>>{{1, 7}}));
    EXPECT_TRUE(phone.Holds(7));
    EXPECT_EQ(remote->HeldPanels(), 0b10U);
    EXPECT_TRUE(observer.told.empty());
}

// The panel that drives the loco keeps it and shares it; nothing goes out.
TEST_F(RemoteDeskTest, AcquireOfALocoAPanelDrivesSharesItAndSendsNothing) {
    doc->Slots[2].SpeedStep = 6;
    doc->Slots[2].Direction = 0;
    RemoteClient phone(*remote, nullptr);
    RemoteLoco loco;

    EXPECT_TRUE(phone.Acquire(15, &loco).Done());

    EXPECT_EQ(loco, (RemoteLoco{15, 2, 6, false, true}));
    EXPECT_TRUE(serial.written.empty());
    EXPECT_TRUE(panels.shownSelections.empty());
}

TEST_F(RemoteDeskTest, RefusalsSayWhyAndChangeNothing) {
    RemoteClient phone(*remote, nullptr);
    for (int address : {0, 99, 100, 10000, -3}) {
        EXPECT_EQ(phone.Acquire(address).Refusal, CRemoteDesk::AddressRefusal(address, AddressRange::Velmora()));
    }
    EXPECT_EQ(CRemoteDesk::AddressRefusal(99, AddressRange::Velmora()),
              "Lokadresse 99 gibt es hier nicht: gültig sind 1 bis 98.");

    sendEnabled = 0;
    EXPECT_EQ(phone.Acquire(7).Refusal, CRemoteDesk::BusyRefusal());
    sendEnabled = 1;

    for (int k = 0; k < 8; ++k) {
        if (!doc->Slots[k].Occupied()) doc->Slots[k].Address = 40 + k;
    }
    EXPECT_EQ(phone.Acquire(7).Refusal, CRemoteDesk::NoPanelRefusal());
    EXPECT_EQ(phone.SetStep(3, 5).Refusal, CRemoteDesk::NotHeldRefusal(3));

    EXPECT_TRUE(serial.written.empty());
    EXPECT_TRUE(phone.Held().empty());
}

// Each request goes through the desk as its own keys do; every other holder is told, the
// asking client is not.
TEST_F(RemoteDeskTest, DrivingGoesThroughTheDeskAndOtherHoldersAreTold) {
    RecordingObserver first, second;
    RemoteClient a(*remote, &first);
    RemoteClient b(*remote, &second);
    ASSERT_TRUE(a.Acquire(3).Done());
    ASSERT_TRUE(b.Acquire(3).Done());
    const std::size_t mark = serial.Packets().size();

    EXPECT_TRUE(a.SetStep(3, 20).Done());  // held within 0..14
    EXPECT_TRUE(a.SetForward(3, false).Done());
    EXPECT_TRUE(a.SetLight(3, true).Done());  // on already: nothing to do
    EXPECT_TRUE(a.ToggleLight(3).Done());
    EXPECT_TRUE(a.EmergencyStop(3).Done());

    EXPECT_EQ(PacketsSince(mark),
              (std::vector<Packet>{LocoPacket(0, 3, 0x7E), LocoPacket(0, 3, 0x5E),
                                   LocoPacket(0, 3, 0x4E), LocoPacket(0, 3, 0x40)}));
    EXPECT_EQ(panels.sliderMoves, (std::vector<std::pair<int, int>>{{0, 0}, {0, 14}}));
    EXPECT_TRUE(first.told.empty());
    EXPECT_EQ(second.told, (Told{"V 3 p0 s14 f1 l1", "V 3 p0 s14 f0 l1", "V 3 p0 s14 f0 l0",
                                 "V 3 p0 s0 f0 l0"}));

}

// While a dialog holds the desk only a stop of a held loco goes out, at once, as the desk's own
// stop all does there: direction and light kept, no stop all notice. Everything else is
// refused with the reason and sends nothing.
TEST_F(RemoteDeskTest, WhileBusyOnlyAStopOfAHeldLocoGoesOutAndAtOnce) {
    RecordingObserver panelSide;
    RemoteClient other(*remote, &panelSide);
    RemoteClient phone(*remote, nullptr);
    ASSERT_TRUE(other.Acquire(3).Done());
    ASSERT_TRUE(phone.Acquire(3).Done());
    ASSERT_TRUE(phone.SetForward(3, false).Done());
    ASSERT_TRUE(phone.ToggleLight(3).Done());

    const std::pair<const char*, std::function<RemoteOutcome()>> stops[] = {
        {"step 0", [&] { return phone.SetStep(3, 0); }},
        {"step below 0", [&] { return phone.SetStep(3, -1); }},
        {"emergency stop", [&] { return phone.EmergencyStop(3); }},
        {"idle", [&] { return phone.Idle(3); }},
    };
    for (const auto& [name, stop] : stops) {
        ASSERT_TRUE(phone.SetStep(3, 9).Done());
        sendEnabled = 0;
        panelSide.told.clear();
        const std::size_t mark = serial.Packets().size();
        EXPECT_TRUE(stop().Done()) << name;
        EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(0, 3, 0x40)}) << name;
        EXPECT_EQ(panelSide.told, Told{"V 3 p0 s0 f0 l0"}) << name;
        EXPECT_EQ(doc->Slots[0].SpeedStep, 0) << name;
        sendEnabled = 1;
    }
    EXPECT_TRUE(status.notices.empty());

    // Stopped once, a loco that stands gets no second stop while the dialog lasts, unless the
    // station did not take the first: a throttle repeating its stop cannot fill the line.
    sendEnabled = 0;
    std::size_t mark = serial.Packets().size();
    for (const auto& [name, stop] : stops) EXPECT_TRUE(stop().Done()) << name;
    EXPECT_EQ(serial.Packets().size(), mark);
    sendEnabled = 1;
    ASSERT_TRUE(phone.SetStep(3, 9).Done());
    sendEnabled = 0;
    serial.autoAnswer = '?';
    ASSERT_TRUE(phone.EmergencyStop(3).Done());
    serial.autoAnswer = '!';
    mark = serial.Packets().size();
    ASSERT_TRUE(phone.EmergencyStop(3).Done());
    EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(0, 3, 0x40)});
    sendEnabled = 1;

    ASSERT_TRUE(phone.SetStep(3, 9).Done());
    sendEnabled = 0;
    const std::pair<const char*, std::function<RemoteOutcome()>> refused[] = {
        {"step", [&] { return phone.SetStep(3, 5); }},
        {"direction", [&] { return phone.SetForward(3, true); }},
        {"light", [&] { return phone.SetLight(3, true); }},
        {"light key", [&] { return phone.ToggleLight(3); }},
        {"pick", [&] { return phone.Acquire(7); }},
        {"pick into a panel", [&] { return phone.AcquireInto(1, 12); }},
    };
    mark = serial.Packets().size();
    for (const auto& [name, request] : refused) {
        EXPECT_EQ(request().Refusal, CRemoteDesk::BusyRefusal()) << name;
    }
    EXPECT_EQ(serial.Packets().size(), mark);
    EXPECT_EQ(doc->Slots[0].SpeedStep, 9);
}

// A client whose peer dropped stops a held loco only when nobody else has driven it since the
// client last did: a loco another throttle or the desk drives runs on.
TEST_F(RemoteDeskTest, ADroppedClientStopsOnlyWhatNobodyElseDroveSince) {
    struct Case {
        const char* meanwhile;
        std::function<void(RemoteClient& dropped, RemoteClient& other)> act;
        bool stopped;
    };
    const Case cases[] = {
        {"nothing", [](RemoteClient&, RemoteClient&) {}, true},
        {"the desk refreshed it",
         [this](RemoteClient&, RemoteClient&) {
             clock.Advance(3000);
             desk->OnTimer(CThrottleDesk::PollTimerId);
         },
         true},
        {"another client took it", [](RemoteClient&, RemoteClient& other) { other.Acquire(3); },
         true},
        {"another client drove it", [](RemoteClient&, RemoteClient& other) { other.SetStep(3, 10); },
         false},
        {"another client held its speed",
         [](RemoteClient&, RemoteClient& other) { other.SetStep(3, 6); }, false},
        {"the desk's light key", [this](RemoteClient&, RemoteClient&) { desk->ToggleLight(0); },
         false},
        {"the desk's slider", [this](RemoteClient&, RemoteClient&) { desk->SetTargetStep(0, 9); },
         false},
        {"a hand controller",
         [this](RemoteClient&, RemoteClient&) { desk->ApplyControllerReading(0, 0, 1, 4); },
         false},
        {"another drove, then this client again",
         [](RemoteClient& dropped, RemoteClient& other) {
             other.SetStep(3, 10);
             dropped.SetStep(3, 6);
         },
         true},
    };
    for (const Case& c : cases) {
        RemoteClient other(*remote, nullptr);
        RemoteClient dropped(*remote, nullptr);
        ASSERT_TRUE(other.Acquire(3).Done());
        ASSERT_TRUE(dropped.Acquire(3).Done());
        ASSERT_TRUE(dropped.SetStep(3, 6).Done());
        ASSERT_TRUE(dropped.SetForward(3, false).Done());
        c.act(dropped, other);
        const int stepBefore = doc->Slots[0].SpeedStep;

        const std::vector<int> stopped = dropped.Dropped();

        EXPECT_EQ(stopped, c.stopped ? std::vector<int>{3} : std::vector<int>{}) << c.meanwhile;
        EXPECT_EQ(doc->Slots[0].SpeedStep, c.stopped ? 0 : stepBefore) << c.meanwhile;
        EXPECT_EQ(doc->Slots[0].Direction, 0) << c.meanwhile;
        EXPECT_TRUE(dropped.Holds(3)) << c.meanwhile;
        // The next case starts from the desk's usual state.
        ASSERT_TRUE(dropped.SetForward(3, true).Done());
        if (doc->Slots[0].Headlight == 0) {
            ASSERT_TRUE(dropped.ToggleLight(3).Done());
        }
    }
}

// A dropped client's stop goes out while a dialog holds the desk too; a loco taken anew is
// the client's to stop, and momentum does not count as anyone driving.
TEST_F(RemoteDeskTest, ADropStopsEvenWhileBusyAndAMomentumWalkIsNoOnesDriving) {
    doc->EditDefinition(7)->Acceleration = 14;
    RemoteClient phone(*remote, nullptr);
    ASSERT_TRUE(phone.Acquire(7).Done());
    ASSERT_TRUE(phone.SetStep(7, 14).Done());
    for (int tick = 0; tick < 5; ++tick) {
        clock.Advance(50);
        desk->OnTimer(CThrottleDesk::PollTimerId);
    }
    ASSERT_GT(doc->Slots[1].SpeedStep, 0);
    ASSERT_TRUE(phone.DrivesAlone(7));
    sendEnabled = 0;
    const std::size_t mark = serial.Packets().size();

    EXPECT_EQ(phone.Dropped(), std::vector<int>{7});

    EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(1, 7, 0x70)});
}

// Whatever moves a held loco reaches its holder: a desk key, the slider, a hand controller,
// stop all.
TEST_F(RemoteDeskTest, EveryChangeOnTheDeskIsToldToTheHolder) {
    RecordingObserver observer;
    RemoteClient phone(*remote, &observer);
    ASSERT_TRUE(phone.Acquire(3).Done());

    desk->ToggleLight(0);                 // the L key or a click on the display
    doc->Slots[0].SpeedStep = 9;          // the slider stores and sends
    desk->SendLocoCommand(0, true);
    desk->ApplyControllerReading(0, 0, 0, 4);
    desk->OnTimer(CThrottleDesk::PollTimerId);  // a refresh changes nothing
    desk->StopAll();

    EXPECT_EQ(observer.told, (Told{"V 3 p0 s0 f1 l0", "V 3 p0 s9 f1 l0", "V 3 p0 s4 f0 l0",
                                   "V 3 p0 s0 f0 l0", "stopall"}));
}

// A pick of another loco in the panel stops the held one first, then takes it away.
TEST_F(RemoteDeskTest, APickOfAnotherLocoInThePanelStopsTheHeldOneAndLosesIt) {
    RecordingObserver observer;
    RemoteClient phone(*remote, &observer);
    ASSERT_TRUE(phone.Acquire(3).Done());
    ASSERT_TRUE(phone.SetStep(3, 8).Done());
    ASSERT_TRUE(phone.SetForward(3, false).Done());

    desk->SelectLoco(0, 12);

    EXPECT_EQ(observer.told, (Told{"V 3 p0 s0 f1 l1", "lost 3"}));
    EXPECT_FALSE(phone.Holds(3));
}

// Letting go sends nothing: the loco runs on, and the desk's refresh carries it as before.
TEST_F(RemoteDeskTest, ReleaseLeavesTheLocoRunningInItsPanel) {
    RecordingObserver observer;
    {
        RemoteClient phone(*remote, &observer);
        ASSERT_TRUE(phone.Acquire(7).Done());
        ASSERT_TRUE(phone.SetStep(7, 11).Done());
        const std::size_t mark = serial.Packets().size();
        phone.Release(7);
        EXPECT_FALSE(phone.Holds(7));
        ASSERT_TRUE(phone.Acquire(12).Done());
        EXPECT_EQ(serial.Packets().size(), mark + 2);  // only the pick of 12 in panel 3
        EXPECT_EQ(remote->ClientCount(), 1);
    }  // gone without a word: releases too

    EXPECT_EQ(remote->ClientCount(), 0);
    EXPECT_EQ(remote->HeldPanels(), 0U);
    EXPECT_EQ(doc->Slots[1].Address, 7);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 11);
    desk->StopAll();
    EXPECT_TRUE(observer.told.empty());
}

// Heartbeat loss: every held loco this client drove last stops at once, direction and light
// kept.
TEST_F(RemoteDeskTest, DroppedStopsEveryHeldLocoAndKeepsDirectionAndLight) {
    RecordingObserver panelSide;
    RemoteClient other(*remote, &panelSide);
    RemoteClient phone(*remote, nullptr);
    ASSERT_TRUE(other.Acquire(15).Done());
    ASSERT_TRUE(phone.Acquire(15).Done());
    ASSERT_TRUE(phone.Acquire(3).Done());
    ASSERT_TRUE(phone.SetStep(3, 5).Done());
    ASSERT_TRUE(phone.SetForward(3, false).Done());
    ASSERT_TRUE(phone.SetStep(15, 7).Done());
    const std::size_t mark = serial.Packets().size();
    panelSide.told.clear();

    phone.Dropped();

    EXPECT_EQ(PacketsSince(mark),
              (std::vector<Packet>{LocoPacket(0, 3, 0x50), LocoPacket(2, 15, 0x70)}));
    EXPECT_EQ(panelSide.told, Told{"V 15 p2 s0 f1 l1"});
}

// A remote throttle sets the target as the desk's keys do: a loco with momentum walks to it one
// step at a time on the desk's ticks, its holders are told the target once, not every step on
// the way, and an emergency stop does not wait for the walk.
TEST_F(RemoteDeskTest, ARemoteStepIsTheTargetAndItsEmergencyStopDoesNotWait) {
    doc->EditDefinition(3)->Acceleration = 14;  // 1.4 s from 0 to 14 and back: a step every 100 ms
    doc->EditDefinition(3)->Braking = 14;
    RecordingObserver panelSide;
    RemoteClient other(*remote, &panelSide);
    RemoteClient phone(*remote, nullptr);
    ASSERT_TRUE(other.Acquire(3).Done());
    ASSERT_TRUE(phone.Acquire(3).Done());
    const std::size_t mark = serial.Packets().size();

    ASSERT_TRUE(phone.SetStep(3, 14).Done());
    EXPECT_EQ(PacketsSince(mark).size(), 0u);
    for (int tick = 0; tick < 30; ++tick) {
        clock.Advance(50);
        desk->OnTimer(CThrottleDesk::PollTimerId);
    }
    // Panel 1's loco, without the other panel's refreshes in between.
    std::vector<Packet> walk;
    for (const Packet& packet : PacketsSince(mark)) {
        if (packet[3] == 0) walk.push_back(packet);
    }
    ASSERT_EQ(walk.size(), 14u);
    EXPECT_EQ(walk.back(), LocoPacket(0, 3, 0x7E));
    EXPECT_EQ(panelSide.told, Told{"V 3 p0 s14 f1 l1"});

    const std::size_t beforeStop = serial.Packets().size();
    ASSERT_TRUE(phone.SetStep(3, 0).Done());
    ASSERT_TRUE(phone.EmergencyStop(3).Done());
    EXPECT_EQ(PacketsSince(beforeStop), (std::vector<Packet>{LocoPacket(0, 3, 0x70)}));
}

}  // namespace
