// SPDX-License-Identifier: GPL-3.0-or-later
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "deskrun.h"
#include "phoneclient.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

std::vector<unsigned> LocoCommand(unsigned slot, unsigned address, unsigned speedByte) {
    return {0xFF, 0xFF, 0x03, slot, address, speedByte, 0x00};
}

// Two listed locos, 3 in panel 1, the other panels empty; phones on at a free port with a
// two-second heartbeat.
class PhonesE2e : public ::testing::Test {
protected:
    void Start(const std::string& script) {
        const std::string device = run.StartSimulator();
        ASSERT_FALSE(device.empty());
        port = FreeLoopbackPort();
        run.WriteProfile("[System]\nCommDevice=" + device +
                         "\n[LocDef_03]\nName=BR 218\n[LocDef_07]\nName=V 100\n"
                         "[LastSelection]\nLoc1=3\nLoc2=255\nLoc3=255\nLoc4=255\nLoc5=255\n"
                         "Loc6=255\nLoc7=255\nLoc8=255\n[WiThrottle]\nEnabled=1\nPort=" +
                         std::to_string(port) + "\nHeartbeatSeconds=2\n");
        run.StartDesk(script);
    }
    // Connects and reads the greeting.
    void Greeted(PhoneClient& phone) {
        ASSERT_TRUE(phone.Connect(port, 60s));
        Lines greeting;
        for (int k = 0; k < 4; ++k) greeting.push_back(phone.ReadLine(20s).value_or("(none)"));
        EXPECT_EQ(greeting,
                  (Lines{"VN2.0", "RL2]\\[BR 218}|{3}|{S]\\[V 100}|{7}|{S", "PPA2", "*2"}));
    }
    Lines Read(PhoneClient& phone, int count) {
        Lines lines;
        for (int k = 0; k < count; ++k) lines.push_back(phone.ReadLine(10s).value_or("(none)"));
        return lines;
    }
    // Waits until the simulator has received the packet, from the given index of its packets on.
    bool WireCarries(const std::vector<unsigned>& packet, std::size_t from,
                     std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            const auto packets = run.ReceivedPackets();
            for (std::size_t k = from; k < packets.size(); ++k) {
                if (packets[k].bytes == packet) return true;
            }
            std::this_thread::sleep_for(50ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }
    std::size_t PacketCount() const { return run.ReceivedPackets().size(); }

    DeskRun run;
    int port = 0;
};

Lines Acquired(const std::string& throttle, const std::string& key, int v, int r, int light) {
    const std::string a = "M" + throttle + "A" + key + "<;>";
    return {"M" + throttle + "+" + key + "<;>", "M" + throttle + "L" + key + "<;>]\\[Licht",
            a + "F" + std::to_string(light) + "0", a + "V" + std::to_string(v),
            a + "R" + std::to_string(r), a + "s8"};
}

}  // namespace

// A phone drives a loco of its own in the lowest empty panel, shares the desk's loco in panel
// 1, sees the desk's light key, and lets go without stopping anything.
TEST_F(PhonesE2e, APhoneDrivesSharesHearsTheDeskAndReleases) {
    Start("6000 key 1;6300 key L;60000 close");
    PhoneClient phone;
    Greeted(phone);
    phone.Send("NTesthandy");
    EXPECT_EQ(phone.ReadLine(10s), "*2");

    phone.Send("MT+S7<;>S7");
    EXPECT_EQ(Read(phone, 6), Acquired("T", "S7", 0, 1, 1));
    phone.Send("MTAS7<;>V126");
    phone.Send("MTAS7<;>R0");
    phone.Send("MTAS7<;>F10");
    phone.Send("MTAS7<;>F00");
    phone.Send("MTAS7<;>qV");
    phone.Send("MTA*<;>qR");
    EXPECT_EQ(Read(phone, 2), (Lines{"MTAS7<;>V126", "MTAS7<;>R0"}));
    // Panel 2, step 14, reverse, light off.
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x4E), 0, 10s));

    phone.Send("MS+L3<;>L3");
    EXPECT_EQ(Read(phone, 6), Acquired("S", "L3", 0, 1, 1));
    // The desk's light key on panel 1 reaches the phone that shares its loco.
    EXPECT_TRUE(phone.WaitFor("MSAL3<;>F00", 30s));

    phone.Send("MT-S7<;>r");
    EXPECT_TRUE(phone.WaitFor("MT-S7<;>", 10s));
    const std::size_t released = PacketCount();
    // The desk goes on refreshing the loco as it runs; nothing stops it.
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x4E), released, 10s));
    const auto packets = run.ReceivedPackets();
    EXPECT_TRUE(std::none_of(packets.begin() + static_cast<std::ptrdiff_t>(released),
                             packets.end(), [](const ReceivedPacket& p) {
                                 return p.bytes[3] == 1 && (p.bytes[5] & 0x0F) != 14;
                             }));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// A silent watched phone's loco stops; the same device back on a new connection gets it
// again; a seventeenth phone is turned away; an overlong line closes only its own connection.
TEST_F(PhonesE2e, HeartbeatResumeAndBounds) {
    Start("120000 close");
    auto first = std::make_unique<PhoneClient>();
    Greeted(*first);
    first->Send("HUgeraet-1");
    first->Send("*+");
    first->Send("MT+S7<;>S7");
    EXPECT_EQ(Read(*first, 6), Acquired("T", "S7", 0, 1, 1));
    first->Send("MTAS7<;>V63");
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x77), 0, 10s));
    const std::size_t driving = PacketCount();

    // Silent for the two seconds: stopped, direction and light kept, and told.
    EXPECT_TRUE(first->WaitFor("MTAS7<;>V0", 10s));
    const std::optional<std::string> alert = first->ReadLine(5s);
    ASSERT_TRUE(alert.has_value());
    EXPECT_EQ(alert->rfind("HM", 0), 0u) << *alert;
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x70), driving, 5s));

    // Gone without a word, back within the minute on a new connection.
    first->Close();
    std::this_thread::sleep_for(300ms);
    PhoneClient again;
    Greeted(again);
    again.Send("HUgeraet-1");
    EXPECT_EQ(Read(again, 6), Acquired("T", "S7", 0, 1, 1));

    std::vector<std::unique_ptr<PhoneClient>> phones;
    for (int k = 0; k < 15; ++k) {
        phones.push_back(std::make_unique<PhoneClient>());
        ASSERT_TRUE(phones.back()->Connect(port, 10s));
        ASSERT_EQ(phones.back()->ReadLine(10s), "VN2.0") << "phone " << k + 2;
    }
    PhoneClient seventeenth;
    ASSERT_TRUE(seventeenth.Connect(port, 10s));
    const std::optional<std::string> refusal = seventeenth.ReadLine(10s);
    ASSERT_TRUE(refusal.has_value());
    EXPECT_EQ(refusal->rfind("HM", 0), 0u) << *refusal;
    EXPECT_TRUE(seventeenth.ClosedWithin(10s));

    phones[0]->SendRaw(std::string(5000, 'x'));
    EXPECT_TRUE(phones[0]->ClosedWithin(10s));
    phones[1]->ReadFor(200ms);
    phones[1]->Send("NNachbar");
    EXPECT_TRUE(phones[1]->WaitFor("*2", 10s));
    again.Send("MTAS7<;>qV");
    EXPECT_TRUE(again.WaitFor("MTAS7<;>V0", 10s));

    // A phone that asks and asks but never reads is closed once its answers back up; the
    // others drive on.
    PhoneClient deaf;
    ASSERT_TRUE(deaf.Connect(port, 10s, 4096));
    std::string flood;
    for (int k = 0; k < 400000; ++k) flood += "Nx\n";
    deaf.SendRaw(flood);
    // It stays deaf while the desk answers: the desk carries the lines out a few at a time,
    // and waiting for the close reads what came, which a deaf phone does not do.
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(deaf.ClosedWithin(30s));
    again.Send("MTAS7<;>V126");
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x7E), 0, 10s));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// The menu item switches the server on and keeps the switch in the profile; the corner of the
// menu bar shows the phones.
TEST(PhonesMenu, TheMenuItemSwitchesThePhonesOnAndTheProfileKeepsIt) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    const int port = FreeLoopbackPort();
    run.WriteProfile("[System]\nCommDevice=" + device + "\n[WiThrottle]\nPort=" +
                     std::to_string(port) + "\n");
    const std::string dump = run.DumpPath().string();
    run.StartDesk("1000 command 32792;4000 dump " + dump + ";60000 close");
    PhoneClient phone;
    ASSERT_TRUE(phone.Connect(port, 60s));
    EXPECT_EQ(phone.ReadLine(20s), "VN2.0");
    ASSERT_TRUE(WaitForFile(run.DumpPath(), 30s));
    EXPECT_NE(run.DumpText().find("1 Handy: kein Regler"), std::string::npos) << run.DumpText();
    EXPECT_EQ(run.TerminateDesk(), 0);
    const std::string profile = run.ReadProfile();
    EXPECT_NE(profile.find("Enabled=1", profile.find("[WiThrottle]")), std::string::npos)
        << profile;
}

// A port that is taken: one message naming it, and the desk drives on without phones.
TEST(PhonesMenu, APortThatIsTakenIsOneMessageAndTheDeskRunsOn) {
    DeskRun run;
    const std::string device = run.StartSimulator();
    ASSERT_FALSE(device.empty());
    // The test holds the port on the loopback address, which the desk's bind on every
    // address then meets.
    const int port = FreeLoopbackPort();
    const int taken = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(taken, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(taken, 1), 0);
    run.WriteProfile("[System]\nCommDevice=" + device +
                     "\n[LastSelection]\nLoc1=3\nLoc2=255\nLoc3=255\nLoc4=255\nLoc5=255\n"
                     "Loc6=255\nLoc7=255\nLoc8=255\n[WiThrottle]\nEnabled=1\nPort=" +
                     std::to_string(port) + "\n");
    const std::string dump = run.DumpPath().string();
    // The box comes while the desk starts up, before the main window counts as up: the
    // steps count from the program's start, and look more than once on a slow machine.
    run.StartDesk("start+6000 dump " + dump + ";start+6100 click 1;start+15000 dump " + dump +
                  ";start+15100 click 1;60000 close");
    ASSERT_TRUE(WaitForFile(run.DumpPath(), 30s));
    EXPECT_NE(run.DumpText().find("Port " + std::to_string(port) + " kann nicht geöffnet werden"),
              std::string::npos)
        << run.DumpText();
    // The desk runs on: the panels' locos keep going out.
    const std::size_t before = run.ReceivedPackets().size();
    std::this_thread::sleep_for(3s);
    EXPECT_GT(run.ReceivedPackets().size(), before);
    EXPECT_EQ(run.TerminateDesk(), 0);
    ::close(taken);
}
