// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksupervisor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>

#include "commandstationlink.h"
#include "manualoneshottimers.h"
#include "manualtickclock.h"
#include "pseudoterminal.h"
#include "rs232doc.h"
#include "tempfolder.h"

namespace {
using Bytes = std::vector<uint8_t>;
const Bytes LocoPacket = {0xFF, 0xFF, 0x03, 0x00, 0x01, 0x70, 0x00};

// The desk's link on a fixed name that the test points at a station's pseudo-terminal, as a
// by-id link names whichever adapter is plugged in.
class LinkSupervisorTest : public testing::Test {
protected:
    void SetUp() override {
        station = std::make_unique<PseudoTerminal>();
        PointLinkAt(*station);
        channel.SetDevice(linkPath);
        channel.Configure(1, 9600, 8, 'N', 1, 0);
        link.LinkOpen = channel.Open();
        ASSERT_EQ(link.LinkOpen, 1);
        supervisor.OnLost = [this] { ++lost; };
        supervisor.OnRestored = [this] { ++restored; };
        supervisor.Start();
    }

    void PointLinkAt(const PseudoTerminal& pty) {
        ::unlink(linkPath.c_str());
        ASSERT_EQ(::symlink(pty.SlavePath().c_str(), linkPath.c_str()), 0);
    }

    void Tick() {
        ASSERT_TRUE(timers.IsArmed(LinkSupervisor::TimerId));
        supervisor.OnTimer(LinkSupervisor::TimerId);
    }

    TempFolder folder;
    std::string linkPath = folder.File("station");
    std::unique_ptr<PseudoTerminal> station;
    ManualTickClock clock;
    CRs232Doc channel;
    CommandStationLink link{channel, clock};
    ManualOneShotTimers timers;
    LinkSupervisor supervisor{channel, link, timers};
    int lost = 0;
    int restored = 0;
};

TEST_F(LinkSupervisorTest, AHealthyLinkIsOnlyLookedAt) {
    EXPECT_EQ(timers.Interval(LinkSupervisor::TimerId), LinkSupervisor::WatchIntervalMs);
    for (int i = 0; i < 3; ++i) Tick();
    EXPECT_EQ(link.LinkOpen, 1);
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(timers.Interval(LinkSupervisor::TimerId), LinkSupervisor::WatchIntervalMs);
}

// Unplugged, tried again each second while it stays away, and set up again when it is back.
TEST_F(LinkSupervisorTest, AVanishedDeviceIsTriedAgainEverySecondUntilItIsBack) {
    station->CloseMaster();
    ::unlink(linkPath.c_str());
    Tick();
    EXPECT_EQ(lost, 1);
    EXPECT_TRUE(supervisor.Lost());
    EXPECT_EQ(link.LinkOpen, 0);
    EXPECT_EQ(timers.Interval(LinkSupervisor::TimerId), LinkSupervisor::ReopenIntervalMs);
    // Meanwhile the link behaves as one that never opened: nothing sent, nothing waited for.
    const uint32_t before = clock.Ticks();
    EXPECT_EQ(link.SendPaced(LocoPacket.data(), static_cast<int>(LocoPacket.size())), 0);
    EXPECT_EQ(clock.Ticks(), before);

    Tick();
    Tick();
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(timers.Interval(LinkSupervisor::TimerId), LinkSupervisor::ReopenIntervalMs);

    PseudoTerminal replugged;
    PointLinkAt(replugged);
    Tick();
    EXPECT_EQ(restored, 1);
    EXPECT_FALSE(supervisor.Lost());
    EXPECT_EQ(link.LinkOpen, 1);
    EXPECT_FALSE(link.DeviceGone());
    EXPECT_EQ(timers.Interval(LinkSupervisor::TimerId), LinkSupervisor::WatchIntervalMs);
    // Set up as at start: raw line, and packets reach the new device.
    EXPECT_EQ(replugged.SlaveSettings().c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(link.SendPaced(LocoPacket.data(), static_cast<int>(LocoPacket.size())), 1);
    EXPECT_EQ(replugged.ReadMaster(LocoPacket.size(), 2000), LocoPacket);
}

// While another part of the program owns the channel, a loss waits until it is given back:
// closing the descriptor under a running exchange would hand it to whatever opens next.
TEST_F(LinkSupervisorTest, APausedSupervisorLeavesTheChannelAlone) {
    bool paused = true;
    supervisor.Paused = [&paused] { return paused; };
    station->CloseMaster();
    Tick();
    EXPECT_EQ(lost, 0);
    EXPECT_EQ(link.LinkOpen, 1);
    EXPECT_EQ(timers.Interval(LinkSupervisor::TimerId), LinkSupervisor::WatchIntervalMs);

    paused = false;
    Tick();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(link.LinkOpen, 0);
}

// A send that meets the hang-up first: the link stops sending at once, the next look reports it.
TEST_F(LinkSupervisorTest, ALossThatASendNoticedIsReportedOnce) {
    station->CloseMaster();
    link.SendPaced(LocoPacket.data(), static_cast<int>(LocoPacket.size()));
    EXPECT_TRUE(link.DeviceGone());
    EXPECT_EQ(link.SendPaced(LocoPacket.data(), static_cast<int>(LocoPacket.size())), 0);

    Tick();
    Tick();
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(link.LinkOpen, 0);
}

}  // namespace
