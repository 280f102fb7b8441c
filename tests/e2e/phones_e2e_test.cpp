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

// The steady clock's milliseconds, as the simulator's log and the desk's stamps count them.
double NowMs() {
    return std::chrono::duration<double, std::milli>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Two listed locos, 3 in panel 1, the other panels empty; phones on at a free port with a
// two-second heartbeat; the browser server too when asked.
class PhonesE2e : public ::testing::Test {
protected:
    void Start(const std::string& script, bool browsers = false) {
        const std::string device = run.StartSimulator();
        ASSERT_FALSE(device.empty());
        port = FreeLoopbackPort();
        std::string web;
        if (browsers) {
            webPort = FreeLoopbackPort();
            web = "[Web]\nEnabled=1\nPort=" + std::to_string(webPort) +
                  "\nToken=0123456789abcdef0123456789abcdef\n";
        }
        run.WriteProfile("[System]\nCommDevice=" + device +
                         "\n[LocDef_03]\nName=BR 218\n[LocDef_07]\nName=V 100\n"
                         "[LastSelection]\nLoc1=3\nLoc2=255\nLoc3=255\nLoc4=255\nLoc5=255\n"
                         "Loc6=255\nLoc7=255\nLoc8=255\n[WiThrottle]\nEnabled=1\nPort=" +
                         std::to_string(port) + "\nHeartbeatSeconds=2\n" + web);
        run.StartDesk(script);
    }
    // Connects and reads the greeting.
    void Greeted(PhoneClient& phone) {
        ASSERT_TRUE(phone.Connect(port, 60s));
        Lines expected = {"VN2.0", "HTMovena", "HtMovena 1.0",
                          "RL2]\\[BR 218}|{3}|{S]\\[V 100}|{7}|{S", "PPA2"};
        if (webPort != 0) expected.push_back("PW" + std::to_string(webPort));
        expected.push_back("*2");
        Lines greeting;
        for (std::size_t k = 0; k < expected.size(); ++k) {
            greeting.push_back(phone.ReadLine(20s).value_or("(none)"));
        }
        EXPECT_EQ(greeting, expected);
    }
    // Packets of the slot whose first byte came at or after fromMs (simulator time). The log is
    // cut into packets from its start: a cut at fromMs could fall inside a packet.
    std::vector<ReceivedPacket> SlotPackets(unsigned slot, double fromMs = 0) const {
        std::vector<ReceivedPacket> packets;
        for (const ReceivedPacket& p : run.ReceivedPackets()) {
            if (p.ms >= fromMs && p.bytes.size() == 7 && p.bytes[3] == slot) packets.push_back(p);
        }
        return packets;
    }
    // Now, in the simulator's time.
    double SimulatorNowMs() const { return NowMs() - run.SimulatorStartMs(); }
    // When the packet first came at or after fromMs (simulator time), waiting for it.
    std::optional<double> FirstAfter(const std::vector<unsigned>& packet, double fromMs,
                                     std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        do {
            for (const ReceivedPacket& p : run.ReceivedPackets()) {
                if (p.ms >= fromMs && p.bytes == packet) return p.ms;
            }
            std::this_thread::sleep_for(20ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return std::nullopt;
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
    int webPort = 0;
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
// again; a seventeenth phone is turned away, but not the same device once more; an overlong
// line closes only its own connection.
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

    // Sixteen phones in all: the seventeenth is told when it names itself, and closed.
    std::vector<std::unique_ptr<PhoneClient>> phones;
    for (int k = 0; k < 15; ++k) {
        phones.push_back(std::make_unique<PhoneClient>());
        ASSERT_TRUE(phones.back()->Connect(port, 10s));
        phones.back()->Send("NHandy " + std::to_string(k + 2));
        ASSERT_TRUE(phones.back()->WaitFor("*2", 10s)) << "phone " << k + 2;
    }
    PhoneClient seventeenth;
    ASSERT_TRUE(seventeenth.Connect(port, 10s));
    ASSERT_EQ(seventeenth.ReadLine(10s), "VN2.0");
    seventeenth.Send("NZu viel");
    std::optional<std::string> refusal;
    while ((refusal = seventeenth.ReadLine(10s)) && refusal->rfind("HM", 0) != 0) {
    }
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find("16 Handys"), std::string::npos) << *refusal;
    EXPECT_TRUE(seventeenth.ClosedWithin(10s));
    // The same device back on a new connection while its old one still counts takes its place.
    PhoneClient returning;
    Greeted(returning);
    returning.Send("HUgeraet-1");
    EXPECT_EQ(Read(returning, 6), Acquired("T", "S7", 0, 1, 1));
    EXPECT_TRUE(again.ClosedWithin(10s));

    phones[0]->SendRaw(std::string(5000, 'x'));
    EXPECT_TRUE(phones[0]->ClosedWithin(10s));
    returning.Send("MTAS7<;>qV");
    EXPECT_TRUE(returning.WaitFor("MTAS7<;>V0", 10s));

    // A phone that asks and asks but never reads is closed once its answers back up; the
    // others drive on.
    PhoneClient deaf;
    ASSERT_TRUE(deaf.Connect(port, 10s, 4096));
    std::string flood = "NTaub\n";
    for (int k = 0; k < 100000; ++k) flood += "MT+S3<;>S3\n";
    deaf.SendRaw(flood);
    // It stays deaf while the desk answers: the desk carries the lines out a few at a time,
    // and waiting for the close reads what came, which a deaf phone does not do.
    std::this_thread::sleep_for(5s);
    EXPECT_TRUE(deaf.ClosedWithin(30s));
    returning.Send("MTAS7<;>V126");
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x7E), 0, 10s));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// Phone A (watched) drives loco 3; phone B, a new connection of its own, takes loco 3 and
// drives it; then A falls silent without a word. Neither A's lapsed heartbeat, nor A's
// connection closed as dropped, nor the session kept for A's return stops it: loco 3 runs at
// B's speed.
TEST_F(PhonesE2e, ALostPhoneNeverStopsTheLocoAnotherPhoneDrives) {
    Start("120000 close");
    PhoneClient a;
    Greeted(a);
    a.Send("HUgeraet-a");
    a.Send("*+");
    a.Send("MT+S3<;>S3");
    EXPECT_EQ(Read(a, 6), Acquired("T", "S3", 0, 1, 1));
    a.Send("MTAS3<;>V63");
    ASSERT_TRUE(WireCarries(LocoCommand(0, 3, 0x77), 0, 10s));

    PhoneClient b;
    Greeted(b);
    a.Send("*");
    b.Send("NHandy B");
    b.Send("*+");
    b.Send("M0+S3<;>S3");
    ASSERT_TRUE(b.WaitFor("M0AS3<;>s8", 10s));
    a.Send("*");
    b.Send("M0AS3<;>V90");
    ASSERT_TRUE(WireCarries(LocoCommand(0, 3, 0x7A), 0, 10s));
    a.Send("*");
    const double driven = SimulatorNowMs();

    // B keeps its heartbeat for 15 s; A says nothing.
    const auto end = std::chrono::steady_clock::now() + 15s;
    Lines toldB;
    while (std::chrono::steady_clock::now() < end) {
        b.Send("*");
        const Lines got = b.ReadFor(500ms);
        toldB.insert(toldB.end(), got.begin(), got.end());
    }
    EXPECT_TRUE(a.ClosedWithin(1s)) << "the silent phone is closed as dropped";
    const std::vector<ReceivedPacket> packets = SlotPackets(0, driven);
    EXPECT_GE(packets.size(), 5u) << "the desk refreshes loco 3";
    for (const ReceivedPacket& p : packets) {
        EXPECT_EQ(p.bytes, LocoCommand(0, 3, 0x7A)) << "at " << p.ms << " ms";
    }
    EXPECT_EQ(std::count(toldB.begin(), toldB.end(), "M0AS3<;>V0"), 0);
}

// A phone without heartbeat whose connection ends without Q (closed, or reset) has its loco at
// step 0 on the wire within a second, direction and light kept; back with its device id within
// the minute it gets the loco again, stopped.
TEST_F(PhonesE2e, APhoneThatDropsWithoutQuitHasItsLocoStoppedAtOnce) {
    Start("120000 close");
    for (const bool reset : {false, true}) {
        const std::string id = reset ? "geraet-reset" : "geraet-close";
        auto phone = std::make_unique<PhoneClient>();
        Greeted(*phone);
        phone->Send("HU" + id);
        phone->Send("MT+S7<;>S7");
        EXPECT_EQ(Read(*phone, 6), Acquired("T", "S7", 0, 1, 1));
        const double asked = SimulatorNowMs();
        phone->Send("MTAS7<;>R0");
        phone->Send("MTAS7<;>V126");
        ASSERT_TRUE(FirstAfter(LocoCommand(1, 7, 0x5E), asked, 10s).has_value()) << id;

        const double dropped = SimulatorNowMs();
        if (reset) {
            phone->Reset();
        } else {
            phone->Close();
        }
        const std::optional<double> stopped = FirstAfter(LocoCommand(1, 7, 0x50), dropped, 5s);
        ASSERT_TRUE(stopped.has_value()) << id;
        EXPECT_LT(*stopped - dropped, 1000.0) << id;

        PhoneClient back;
        Greeted(back);
        back.Send("HU" + id);
        EXPECT_EQ(Read(back, 6), Acquired("T", "S7", 0, 0, 1)) << id;
        back.Send("MTAS7<;>R1");
        back.Send("MT-S7<;>r");
        EXPECT_TRUE(back.WaitFor("MT-S7<;>", 10s));
        back.Send("Q");
        EXPECT_TRUE(back.ClosedWithin(10s));
    }
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// While the definitions dialog holds the desk, a phone's X puts step 0 on the wire within
// 0.3 s, as the desk's own stop all does there, while V90 is refused with the reason; a phone
// that repeats its stop does not fill the line. Closed, the desk drives again.
TEST_F(PhonesE2e, WithADialogOpenAPhoneCanStopButNotDrive) {
    const std::string stamp = " stamp " + run.StampPath().string();
    Start("8000 command 32777;8100" + stamp + ";20000 accept;20100" + stamp + ";120000 close");
    PhoneClient phone;
    Greeted(phone);
    phone.Send("NTesthandy");
    phone.Send("MT+S3<;>S3");
    EXPECT_EQ(Read(phone, 7), [] {
        Lines lines = {"*2"};
        const Lines acquired = Acquired("T", "S3", 0, 1, 1);
        lines.insert(lines.end(), acquired.begin(), acquired.end());
        return lines;
    }());
    phone.Send("MTAS3<;>V63");
    ASSERT_TRUE(WireCarries(LocoCommand(0, 3, 0x77), 0, 10s));
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (run.StampsInSimulatorTime().empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(run.StampsInSimulatorTime().size(), 1u) << "the dialog did not open";
    std::this_thread::sleep_for(500ms);

    const double stopAsked = SimulatorNowMs();
    phone.Send("MTAS3<;>X");
    const std::optional<double> stopped = FirstAfter(LocoCommand(0, 3, 0x70), stopAsked, 5s);
    ASSERT_TRUE(stopped.has_value());
    EXPECT_LT(*stopped - stopAsked, 300.0);

    phone.Send("MTAS3<;>V90");
    std::optional<std::string> refusal;
    while ((refusal = phone.ReadLine(5s)) && refusal->rfind("HM", 0) != 0) {
    }
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find("belegt"), std::string::npos) << *refusal;

    // 600 stops would keep the line busy for most of a minute; the waiting stop takes them in.
    const double flood = SimulatorNowMs();
    std::string stopsAgain;
    for (int k = 0; k < 200; ++k) stopsAgain += "MTAS3<;>X\nMTAS3<;>I\nMTAS3<;>V0\n";
    phone.SendRaw(stopsAgain);
    std::this_thread::sleep_for(3s);
    EXPECT_TRUE(SlotPackets(0, flood + 2000).empty()) << "the stops go on";

    while (run.StampsInSimulatorTime().size() < 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_EQ(run.StampsInSimulatorTime().size(), 2u) << "the dialog did not close";
    const double closed = run.StampsInSimulatorTime().back();
    for (const ReceivedPacket& p : SlotPackets(0, flood)) {
        if (p.ms < closed) {
            EXPECT_EQ(p.bytes, LocoCommand(0, 3, 0x70)) << "at " << p.ms;
        }
    }
    phone.Send("MTAS3<;>V90");
    EXPECT_TRUE(WireCarries(LocoCommand(0, 3, 0x7A), 0, 10s));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// Sixteen connections that never name themselves (one dribbling bytes without a line end) do
// not take a phone's place: a real phone connects, names itself and drives; the oldest silent
// one makes room, and every silent one is closed after ten seconds.
TEST_F(PhonesE2e, SixteenSilentConnectionsDoNotLockOutAPhone) {
    Start("120000 close");
    std::vector<std::unique_ptr<PhoneClient>> silent;
    for (int k = 0; k < 16; ++k) {
        silent.push_back(std::make_unique<PhoneClient>());
        ASSERT_TRUE(silent.back()->Connect(port, 60s)) << k;
    }
    silent.back()->SendRaw("x");
    PhoneClient phone;
    Greeted(phone);
    phone.Send("NEchtes Handy");
    EXPECT_TRUE(phone.WaitFor("*2", 10s));
    phone.Send("MT+S7<;>S7");
    EXPECT_EQ(Read(phone, 6), Acquired("T", "S7", 0, 1, 1));
    phone.Send("MTAS7<;>V126");
    EXPECT_TRUE(WireCarries(LocoCommand(1, 7, 0x7E), 0, 10s));
    EXPECT_TRUE(silent.front()->ClosedWithin(5s)) << "the oldest made room";

    for (int k = 0; k < 8; ++k) {
        silent.back()->SendRaw("x");
        std::this_thread::sleep_for(1s);
    }
    for (std::size_t k = 1; k < silent.size(); ++k) {
        EXPECT_TRUE(silent[k]->ClosedWithin(10s)) << k;
    }
    phone.Send("MTAS7<;>qV");
    EXPECT_TRUE(phone.WaitFor("MTAS7<;>V126", 10s));
    EXPECT_EQ(run.TerminateDesk(), 0);
}

// What throttles expect of the greeting and the functions: the server's type and description,
// the browser server's port; one word that only the light exists; the exact release answer;
// a name re-sent as keep-alive keeps the loco driving and brings no new greeting.
TEST_F(PhonesE2e, GreetingFunctionsReleaseAndANameAsKeepAlive) {
    Start("120000 close", true);
    PhoneClient phone;
    Greeted(phone);
    phone.Send("NHardware");
    EXPECT_EQ(phone.ReadLine(10s), "*2");
    phone.Send("*+");
    phone.Send("MT+L7<;>L7");
    EXPECT_EQ(Read(phone, 6), Acquired("T", "L7", 0, 1, 1));
    phone.Send("MTAL7<;>V63");
    phone.Send("MTAL7<;>F15");
    phone.Send("MTAL7<;>F05");
    phone.Send("MTAL7<;>F128");
    phone.Send("MTAL7<;>F028");
    const std::optional<std::string> told = phone.ReadLine(10s);
    ASSERT_TRUE(told.has_value());
    EXPECT_EQ(told->rfind("HM", 0), 0u) << *told;
    EXPECT_NE(told->find("F0"), std::string::npos) << *told;
    ASSERT_TRUE(WireCarries(LocoCommand(1, 7, 0x77), 0, 10s));
    const double driving = SimulatorNowMs();

    // Only its name, every second, for more than twice the heartbeat.
    Lines heard;
    for (int k = 0; k < 6; ++k) {
        phone.Send("NHardware");
        const Lines got = phone.ReadFor(1s);
        heard.insert(heard.end(), got.begin(), got.end());
    }
    EXPECT_EQ(heard, Lines{});
    const std::vector<ReceivedPacket> packets = SlotPackets(1, driving);
    EXPECT_GE(packets.size(), 2u);
    for (const ReceivedPacket& p : packets) EXPECT_EQ(p.bytes, LocoCommand(1, 7, 0x77));

    phone.Send("MT-*<;>r");
    EXPECT_EQ(phone.ReadLine(10s), "MT-L7<;>");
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
    // A connection counts as a phone once it has named itself.
    phone.Send("NTesthandy");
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
