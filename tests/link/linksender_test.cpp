// SPDX-License-Identifier: GPL-3.0-or-later
#include "linksender.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "commandstationlink.h"
#include "dccexfamily.h"
#include "linksupervisor.h"
#include "manualoneshottimers.h"
#include "pseudoterminal.h"
#include "locopacket.h"
#include "rs232doc.h"
#include "steadytickclock.h"
#include "tempfolder.h"

namespace {
using Packet = std::vector<uint8_t>;

Packet Loco(int slot, int address, int speedByte) {
    return {0xFF, 0xFF, 0x03, static_cast<uint8_t>(slot), static_cast<uint8_t>(address),
            static_cast<uint8_t>(speedByte), 0x00};
}

// The state whose first-family packet Loco(slot, address, speedByte) is.
LocoState StateOf(const Packet& packet) {
    LocoState state;
    state.Address = packet[4] == LocoPacket::EmptyAddress ? LocoState::NoLoco : packet[4];
    state.Speed = packet[5] & 0x0F;
    state.Direction = (packet[5] & 0x20) != 0 ? 1 : 0;
    state.Functions = (packet[5] & 0x10) != 0 ? LocoState::LightFunction : 0;
    return state;
}

Packet PacketOf(int slot, const LocoState& state) {
    Packet packet(LocoPacket::Length);
    LocoPacket::Build(state, slot, packet.data());
    return packet;
}

SendQueue::Job Stop(int slot, int address) {
    SendQueue::Job job;
    job.slot = slot;
    job.state = StateOf(Loco(slot, address, 0x70));
    return job;
}

// The station on the far end of a pseudo-terminal, on a thread of its own: it cuts what comes
// into packets by the length their third byte announces, keeps them, and answers each as the
// answer function says (nothing, when it returns no bytes).
class PtyStation {
public:
    using Answer = std::function<Packet(const Packet&, std::size_t index)>;

    PtyStation(PseudoTerminal& pty, Answer answer) : pty_(pty), answer_(std::move(answer)) {
        thread_ = std::thread([this] { Run(); });
    }
    ~PtyStation() {
        ending_ = true;
        thread_.join();
    }

    std::vector<Packet> Packets() const {
        std::lock_guard lock(mutex_);
        return packets_;
    }
    // The packets once the last one sent has arrived: the far end may read the line later than
    // the sender gave up waiting for its answer on a busy machine.
    std::vector<Packet> PacketsEndingWith(const Packet& last) const {
        for (int i = 0; i < 200; ++i) {
            std::vector<Packet> packets = Packets();
            if (!packets.empty() && packets.back() == last) return packets;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return Packets();
    }

private:
    void Run() {
        Packet pending;
        while (!ending_ && pty_.IsOpen()) {
            pollfd ready{pty_.MasterFd(), POLLIN, 0};
            if (::poll(&ready, 1, 5) <= 0) continue;
            uint8_t byte = 0;
            if (::read(pty_.MasterFd(), &byte, 1) != 1) continue;
            pending.push_back(byte);
            if (pending.size() < 3 || pending.size() < 4u + pending[2]) continue;
            std::size_t index = 0;
            {
                std::lock_guard lock(mutex_);
                packets_.push_back(pending);
                index = packets_.size() - 1;
            }
            const Packet reply = answer_(pending, index);
            pending.clear();
            if (!reply.empty()) pty_.WriteMaster(reply);
        }
    }

    PseudoTerminal& pty_;
    Answer answer_;
    std::atomic<bool> ending_{false};
    mutable std::mutex mutex_;
    std::vector<Packet> packets_;
    std::thread thread_;
};

Packet Acknowledge(const Packet&, std::size_t) { return {'!'}; }

// The line's owner on its own thread over a real pseudo-terminal and the real clock.
class LinkSenderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty->IsOpen());
        channel.SetDevice(linkPath);
        Point(*pty);
        channel.Configure(1, 9600, 8, 'N', 1, 0);
        link.LinkOpen = channel.Open();
        ASSERT_EQ(link.LinkOpen, 1);
        sender.OnSent = [this](const LinkSender::Sent& sent) {
            std::lock_guard lock(mutex);
            results.push_back(sent);
        };
        sender.OnStopsDone = [this](int stopped, int unanswered) {
            std::lock_guard lock(mutex);
            stopsDone.emplace_back(stopped, unanswered);
        };
    }
    void TearDown() override { sender.Stop(); }

    void Point(const PseudoTerminal& to) {
        ::unlink(linkPath.c_str());
        ASSERT_EQ(::symlink(to.SlavePath().c_str(), linkPath.c_str()), 0);
    }
    void SendState(int slot, const Packet& packet, bool change = true) {
        sender.SendState(slot, StateOf(packet), change, true);
    }

    TempFolder folder;
    std::string linkPath = folder.File("station");
    std::unique_ptr<PseudoTerminal> pty = std::make_unique<PseudoTerminal>();
    SteadyTickClock clock;
    CRs232Doc channel;
    CommandStationLink link{channel, clock};
    LinkSender sender{link, clock};
    std::mutex mutex;
    std::vector<LinkSender::Sent> results;
    std::vector<std::pair<int, int>> stopsDone;
};

// The operator drags a slider through 100 steps while another slot's packet is on the wire:
// the line is never more than one packet behind, and the last packet carries the last step.
TEST_F(LinkSenderTest, ABurstOfOneSlotPutsAtMostTwoOfItsPacketsOnTheWire) {
    PtyStation station(*pty, Acknowledge);
    sender.Start();
    SendState(1, Loco(1, 9, 0x75), false);
    // The refresh of slot 1 is on the wire once its first byte is.
    const auto started = std::chrono::steady_clock::now();
    while (station.Packets().empty() && pty->IsOpen()) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (std::chrono::steady_clock::now() - started > std::chrono::seconds(2)) break;
        // The first byte leaves after 10 ms; the packet is mid-wire well before it ends.
        if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(20)) break;
    }
    for (int step = 1; step <= 100; ++step) SendState(0, Loco(0, 3, 0x60 | (step % 15)));
    sender.WaitIdle();
    const std::vector<Packet> all = station.PacketsEndingWith(Loco(0, 3, 0x60 | (100 % 15)));

    std::vector<Packet> slot0;
    for (const Packet& packet : all) {
        if (packet[3] == 0) slot0.push_back(packet);
    }
    ASSERT_GE(slot0.size(), 1u);
    EXPECT_LE(slot0.size(), 2u);
    EXPECT_EQ(slot0.back(), Loco(0, 3, 0x60 | (100 % 15)));
    // Every result came back, in the order sent.
    std::lock_guard lock(mutex);
    ASSERT_EQ(results.size(), all.size());
    for (std::size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(PacketOf(results[i].slot, results[i].state), all[i]);
    }
}

// Eight changes wait behind a dialog's hold on the line; a stop all goes first, in panel order,
// and each stop replaces the waiting change of its loco.
TEST_F(LinkSenderTest, AStopAllWhileEightChangesWaitGoesOutFirst) {
    PtyStation station(*pty, Acknowledge);
    sender.Claim();
    sender.Start();
    for (int k = 0; k < 8; ++k) SendState(k, Loco(k, k + 1, 0x75));
    SendState(9, Loco(9, 40, 0x75));
    std::vector<SendQueue::Job> stops;
    for (int k = 0; k < 8; ++k) stops.push_back(Stop(k, k + 1));
    sender.SendStops(stops, true);
    sender.WaitIdle();
    // Held: only the stops went out.
    std::vector<Packet> expected;
    for (int k = 0; k < 8; ++k) expected.push_back(Loco(k, k + 1, 0x70));
    EXPECT_EQ(station.PacketsEndingWith(expected.back()), expected);

    sender.Release();
    sender.WaitIdle();
    expected.push_back(Loco(9, 40, 0x75));
    EXPECT_EQ(station.PacketsEndingWith(expected.back()), expected);
    std::lock_guard lock(mutex);
    ASSERT_EQ(stopsDone.size(), 1u);
    EXPECT_EQ(stopsDone[0].first, 8);
}

// A stop all that comes during a long exchange ends it after the packet on the wire; the
// exchange sees why it ended, and the line goes back to its owner afterwards.
TEST_F(LinkSenderTest, AStopAllCutsAnExchangeShortAfterThePacketOnTheWire) {
    PtyStation station(*pty, [](const Packet& packet, std::size_t) {
        return packet[2] == 0x03 ? Packet{'!'} : Packet{'!', 0x00};
    });
    sender.Claim();
    sender.Start();
    std::atomic<int> exchanged{0};
    std::atomic<bool> sawStop{false};
    const Packet verify = {0xFF, 0xFF, 0x04, 0x20, 0x70, 0x00, 0x01, 0xB0};
    sender.Run([&](CommandStationLink& line) {
        for (int i = 0; i < 200; ++i) {
            if (line.SendPaced(verify.data(), static_cast<int>(verify.size())) == 0) break;
            int result = 0;
            line.ReadProgrammingAnswer(result);
            ++exchanged;
        }
        sawStop = line.Interrupted.load();
    });
    while (exchanged < 2) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    sender.SendStops({Stop(0, 1), Stop(1, 2)}, true);
    bool later = false;
    sender.Run([&later](CommandStationLink& line) { later = !line.Interrupted; });
    sender.WaitIdle();

    EXPECT_TRUE(sawStop);
    EXPECT_LT(exchanged, 10);
    EXPECT_TRUE(later);
    const std::vector<Packet> packets = station.PacketsEndingWith(Loco(1, 2, 0x70));
    ASSERT_GE(packets.size(), 3u);
    EXPECT_EQ(packets[packets.size() - 2], Loco(0, 1, 0x70));
    EXPECT_EQ(packets.back(), Loco(1, 2, 0x70));
    sender.Release();
}

// The device vanishes in the middle of a programming read: the read ends at once with its
// failure, the watch on the line's thread notices, and the desk's packets reach the device once
// it is back.
TEST_F(LinkSenderTest, ADeviceVanishingDuringAProgrammingReadEndsItAndTheLinkComesBack) {
    ManualOneShotTimers unused;
    LinkSupervisor watch(channel, link, unused);
    std::atomic<int> lost{0};
    std::atomic<int> restored{0};
    watch.OnLost = [&lost] { ++lost; };
    watch.OnRestored = [&restored] { ++restored; };
    sender.SetWatch([&watch] { return watch.Step(); });
    {
        // Answers three verifies, then is unplugged.
        PtyStation station(*pty, [this](const Packet&, std::size_t index) {
            if (index == 3) {
                pty->CloseMaster();
                return Packet{};
            }
            return Packet{'!', 0x01};
        });
        sender.Start();
        std::atomic<int> answered{-1};
        std::atomic<bool> ended{false};
        const Packet verify = {0xFF, 0xFF, 0x04, 0x11, 0x78, 0x00, 0xE8, 0xA0};
        const auto began = std::chrono::steady_clock::now();
        sender.Run([&](CommandStationLink& line) {
            int count = 0;
            for (; count < 16; ++count) {
                line.SendPaced(verify.data(), static_cast<int>(verify.size()));
                int result = 0;
                if (line.ReadProgrammingAnswer(result) == 0) break;
            }
            answered = count;
            ended = true;
        });
        sender.WaitIdle();
        EXPECT_TRUE(ended);
        EXPECT_EQ(answered, 3);
        // Ended by the loss, not by sixteen time-outs.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::milliseconds(1500));
    }
    const auto waitFor = [](const std::atomic<int>& count) {
        for (int i = 0; i < 400 && count == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return count.load();
    };
    EXPECT_EQ(waitFor(lost), 1);

    PseudoTerminal replugged;
    Point(replugged);
    EXPECT_EQ(waitFor(restored), 1);
    PtyStation station(replugged, Acknowledge);
    SendState(0, Loco(0, 3, 0x75));
    sender.WaitIdle();
    EXPECT_EQ(station.PacketsEndingWith(Loco(0, 3, 0x75)), std::vector<Packet>{Loco(0, 3, 0x75)});
}

// A family whose station speaks on its own: it counts the owner's looks and keeps what it read,
// or, told to, reads nothing.
struct ListeningFamily : StationFamily {
    int TopSpeed() const override { return 14; }
    Outcome SendState(CommandStationLink&, int, const LocoState&, bool) override { return {}; }
    uint8_t StatusByte(const LocoState&) const override { return 0; }
    uint32_t ListenIntervalMs() const override { return 10; }
    uint32_t QuietListenIntervalMs() const override { return 60'000; }
    void Listen(CommandStationLink& link, const Tell&) override {
        ++looks;
        uint8_t chunk[64];
        for (int n = 0;
             reads && (n = link.ReadArrived(chunk, static_cast<int>(sizeof chunk))) > 0;) {
            std::lock_guard lock(mutex);
            heard.append(chunk, chunk + n);
        }
    }
    std::string Heard() {
        std::lock_guard lock(mutex);
        return heard;
    }

    bool reads = true;
    std::atomic<int> looks{0};
    std::mutex mutex;
    std::string heard;
};

// A quiet line leaves the owner asleep (on its 10 ms interval it would look about 50 times in
// half a second); what the station says is read as it arrives, not a minute later.
TEST_F(LinkSenderTest, AListeningFamilyHearsItsStationAtOnceAndSleepsWhileItIsQuiet) {
    ListeningFamily family;
    sender.SetFamily(family);
    sender.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_LE(family.looks.load(), 3);

    pty->WriteMaster({'<', 'p', '1', '>'});
    for (int i = 0; i < 500 && family.Heard() != "<p1>"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(family.Heard(), "<p1>");
    sender.Stop();
}

// Bytes the family leaves on the line do not wake the owner over and over: it looks again on
// its interval, as on a line that cannot tell when bytes arrive.
TEST_F(LinkSenderTest, BytesAFamilyLeavesUnreadDoNotKeepTheOwnerSpinning) {
    ListeningFamily family;
    family.reads = false;
    sender.SetFamily(family);
    sender.Start();
    pty->WriteMaster({'<', 'p', '1', '>'});
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const int looks = family.looks.load();
    EXPECT_GE(looks, 5);
    EXPECT_LE(looks, 100);
    sender.Stop();
}

}  // namespace

// The operator moves the desk to a DCC-EX station on another port: the stop all handed over
// before goes out on the old line in the old family's packet, then the line's owner reopens on
// the new port, and the panel's next state goes out there as a DCC-EX line once the station
// has said who it is. Nothing of the first family reaches the new port.
TEST_F(LinkSenderTest, ASwitchStopsOnTheOldLineThenSpeaksTheNewFamilyOnTheNewPort) {
    PtyStation station(*pty, Acknowledge);
    PseudoTerminal other;
    ASSERT_TRUE(other.IsOpen());
    DccExFamily dccEx;
    sender.Start();
    sender.SendStops({Stop(0, 3)}, true, true);
    sender.SwitchLine(dccEx, [this, &other](CommandStationLink& line) {
        channel.Close();
        channel.SetDevice(other.SlavePath());
        channel.Configure(1, 115200, 8, 'N', 1, 0);
        line.LinkOpen = channel.Open();
    });
    SendState(0, Loco(0, 3, 0x65));
    // The station speaks once the new port is open: what it said before that was purged.
    for (int i = 0; i < 500 && &sender.Family() != &dccEx; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::string banner = "<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>\n";
    other.WriteMaster(Packet(banner.begin(), banner.end()));
    std::string heard;
    for (int i = 0; i < 100 && heard.find("<t 3 5 1>") == std::string::npos; ++i) {
        const Packet bytes = other.ReadMaster(64, 50);
        heard.append(bytes.begin(), bytes.end());
    }
    sender.Stop();
    EXPECT_NE(heard.find("<t 3 5 1>"), std::string::npos) << heard;
    EXPECT_EQ(heard.find('\xFF'), std::string::npos) << heard;
    EXPECT_EQ(station.PacketsEndingWith(Loco(0, 3, 0x70)), std::vector<Packet>{Loco(0, 3, 0x70)});
    EXPECT_EQ(&sender.Family(), &dccEx);
}
