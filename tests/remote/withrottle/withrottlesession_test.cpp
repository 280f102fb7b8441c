// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "finestationfixture.h"
#include "remotedeskfixture.h"
#include "withrottlecommand.h"
#include "withrottlelinereader.h"
#include "withrottlesession.h"

namespace {

using Lines = std::vector<std::string>;

// One exchange: a line the phone sends and every line it gets back before its next one.
struct Exchange {
    std::string in;
    Lines out;
};

// A phone over the session, on the desk of RemoteDeskWorld; time is set by the test.
struct Phone {
    Phone(CRemoteDesk& desk, int64_t now = 0, WiThrottleSession::Settings settings = {})
        : session(desk, std::move(settings),
                  [this](const std::string& line) { out.push_back(line); }, now) {}

    Lines Say(const std::string& line, int64_t now = 0) {
        out.clear();
        session.OnLine(line, now);
        return Taken();
    }
    Lines Taken() {
        Lines taken;
        taken.swap(out);
        return taken;
    }

    Lines out;
    WiThrottleSession session;
};

class WiThrottleSessionTest : public ::testing::Test, protected RemoteDeskWorld {
protected:
    void Run(Phone& phone, const std::vector<Exchange>& exchanges) {
        for (const Exchange& e : exchanges) EXPECT_EQ(phone.Say(e.in), e.out) << "in: " << e.in;
    }
};

Lines Acquired(const std::string& throttle, const std::string& key, int v, int r, int light) {
    const std::string a = "M" + throttle + "A" + key + "<;>";
    return {"M" + throttle + "+" + key + "<;>",
            "M" + throttle + "L" + key + "<;>]\\[Licht",
            a + "F" + std::to_string(light) + "0",
            a + "V" + std::to_string(v),
            a + "R" + std::to_string(r),
            a + "s8"};
}

// The web port is told only while the browser server runs.
TEST_F(WiThrottleSessionTest, GreetingNamesVersionServerRosterPowerWebPortAndHeartbeat) {
    const std::string roster = "RL3]\\[BR 218}|{3}|{S]\\[V 100}|{7}|{S]\\[E 44}|{12}|{S";
    const std::pair<int, Lines> cases[] = {
        {0, {"VN2.0", "HTMovena", "HtMovena 1.0", roster, "PPA2", "*10"}},
        {12080, {"VN2.0", "HTMovena", "HtMovena 1.0", roster, "PPA2", "PW12080", "*10"}},
    };
    for (const auto& [webPort, greeting] : cases) {
        Phone phone(*remote, 0, {.Name = "Movena", .HeartbeatSeconds = 10, .WebPort = webPort});
        phone.session.Greet();
        EXPECT_EQ(phone.Taken(), greeting) << webPort;
    }
}

TEST_F(WiThrottleSessionTest, AConversationOfOnePhone) {
    Phone phone(*remote);
    const std::string refused = "HM" + CRemoteDesk::AddressRefusal(99, AddressRange::Velmora());
    Run(phone, {
                   {"NAnnas Handy", {"*10"}},
                   {"HUa1b2c3", {}},
                   {"MT+S7<;>S7", Acquired("T", "S7", 0, 1, 1)},
                   {"MTAS7<;>V63", {}},
                   {"MTAS7<;>qV", {"MTAS7<;>V63"}},
                   {"MTA*<;>qR", {"MTAS7<;>R1"}},
                   {"MTAS7<;>R0", {}},
                   {"MTAS7<;>F10", {}},  // press: light off
                   {"MTAS7<;>F00", {}},  // release: nothing
                   {"MTAS7<;>F15", {"HM" + WiThrottleSession::OnlyLightText()}},
                   {"MTAS7<;>F128", {}},  // told once a connection
                   {"MTAS7<;>F05", {}},
                   {"NAnnas Handy", {}},  // a name sent again as keep-alive: no new greeting
                   {"MTAS7<;>qs", {"MTAS7<;>s8"}},
                   {"MTAS7<;>s1", {"MTAS7<;>s8"}},
                   {"MTAS7<;>V200", {}},
                   {"MTAS7<;>qV", {"MTAS7<;>V126"}},
                   {"MTAS7<;>X", {}},
                   {"MTAS7<;>qV", {"MTAS7<;>V0"}},
                   {"MS+L3<;>EBR 218", Acquired("S", "L3", 0, 1, 1)},
                   {"M0+L99<;>L99", {refused}},
                   {"M0+S5<;>EGibtsNicht", {"HM" + WiThrottleSession::UnknownNameText()}},
                   {"M0AS5<;>V10", {}},  // not held by that throttle
                   {"MT-S7<;>r", {"MT-S7<;>"}},
               });
    EXPECT_EQ(doc->Slots[1].Address, 7);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 0);
    EXPECT_EQ(doc->Slots[1].Direction, 0);
    EXPECT_EQ(doc->Slots[1].Headlight, 0);
    EXPECT_EQ(phone.session.DeviceName(), "Annas Handy");
    EXPECT_EQ(phone.session.DeviceId(), "a1b2c3");
    EXPECT_EQ(phone.session.Panels(), 0b1U);
}

TEST_F(WiThrottleSessionTest, GarbageAndUnknownLinesAreIgnored) {
    Phone phone(*remote);
    ASSERT_FALSE(phone.Say("MT+S7<;>S7").empty());
    const std::size_t packets = serial.Packets().size();
    for (const char* line : {"garbage", "M", "MT", "MTA", "MT+<;>", "MTAS7", "MTAS7<;>",
                             "MTAS7<;>V", "MTAS7<;>V-3", "MTAS7<;>Vx", "MTAS7<;>R2", "MTAS7<;>F",
                             "MTAX7<;>V5", "MT+Sx<;>Sx", "MT+*<;>S3", "MTZS7<;>V5", "PPA1",
                             "PTA2LT12", "H", "HU", "Qx", "\x01\x02\xff"}) {
        EXPECT_EQ(phone.Say(line), Lines{}) << line;
    }
    EXPECT_EQ(serial.Packets().size(), packets);
    EXPECT_FALSE(phone.session.QuitAsked());
}

TEST_F(WiThrottleSessionTest, SpeedValuesMapOntoTheFourteenSteps) {
    const std::pair<int, int> cases[] = {{0, 0},   {1, 1},   {9, 1},    {13, 1},  {14, 2},
                                         {63, 7},  {117, 13}, {122, 14}, {126, 14}, {127, 14},
                                         {10000, 14}, {-1, 0}};
    for (const auto& [value, step] : cases) {
        EXPECT_EQ(WiThrottleSession::StepOfSpeed(value), step) << value;
    }
}

// Changes from the desk and from other phones reach every phone holding the loco; a phone's
// own change does not come back to it.
TEST_F(WiThrottleSessionTest, EveryChangeIsPushedToEveryHolder) {
    Phone a(*remote);
    Phone b(*remote);
    ASSERT_EQ(a.Say("MT+S3<;>S3"), Acquired("T", "S3", 0, 1, 1));
    ASSERT_EQ(b.Say("M0+L3<;>L3"), Acquired("0", "L3", 0, 1, 1));

    desk->ToggleLight(0);
    desk->SetReverse(0);
    EXPECT_EQ(a.Taken(), (Lines{"MTAS3<;>F00", "MTAS3<;>R0"}));
    EXPECT_EQ(b.Taken(), (Lines{"M0AL3<;>F00", "M0AL3<;>R0"}));

    EXPECT_EQ(b.Say("M0AL3<;>V90"), Lines{});
    EXPECT_EQ(a.Taken(), Lines{"MTAS3<;>V90"});

    desk->StopAll();
    const std::string stopped = "HM" + WiThrottleSession::StoppedAllText();
    EXPECT_EQ(a.Taken(), (Lines{"MTAS3<;>V0", stopped}));
    EXPECT_EQ(b.Taken(), (Lines{"M0AL3<;>V0", stopped}));

    // A pick of another loco in the panel stops the loco (forward, as a pick does) and takes it
    // from the phones.
    desk->SelectLoco(0, 12);
    const Lines lost = {"MTAS3<;>R1", "MT-S3<;>", "HM" + WiThrottleSession::LostText(3, 0)};
    EXPECT_EQ(a.Taken(), lost);
    EXPECT_EQ(a.session.Panels(), 0U);
}

// A phone that asked to be watched and then falls silent has its locos stopped once, and
// may drive again as soon as it speaks.
TEST_F(WiThrottleSessionTest, ASilentMonitoredPhoneHasItsLocosStopped) {
    Phone phone(*remote);
    Phone watcher(*remote);
    phone.Say("*+", 0);
    phone.Say("MT+S7<;>S7", 0);
    phone.Say("MTAS7<;>V45", 1000);
    watcher.Say("MT+S7<;>S7", 1000);
    watcher.Taken();

    phone.session.Tick(10999);
    EXPECT_EQ(phone.Taken(), Lines{});
    phone.session.Tick(11000);
    EXPECT_EQ(phone.Taken(), (Lines{"MTAS7<;>V0", "HM" + WiThrottleSession::HeartbeatText(10)}));
    EXPECT_EQ(watcher.Taken(), Lines{"MTAS7<;>V0"});
    EXPECT_EQ(doc->Slots[1].SpeedStep, 0);
    EXPECT_EQ(doc->Slots[1].Direction, 1);
    phone.session.Tick(30000);
    EXPECT_EQ(phone.Taken(), Lines{});

    phone.Say("MTAS7<;>V45", 31000);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 5);
    EXPECT_FALSE(phone.session.HeartbeatLapsed());

    // Without monitoring nothing is stopped.
    phone.Say("*-", 32000);
    phone.session.Tick(100000);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 5);
}

// A phone back with the same device id gets its locos as they run now, without acquiring.
TEST_F(WiThrottleSessionTest, AReconnectedDeviceTakesOverItsLocos) {
    auto first = std::make_unique<Phone>(*remote);
    first->Say("HUphone-1");
    first->Say("MT+S7<;>S7");
    first->Say("MTAS7<;>V27");
    first->Say("MS+L3<;>L3");
    first->session.Detach();
    desk->SetReverse(1);

    Phone second(*remote);
    second.Say("HUphone-1");
    second.session.TakeOver(first->session);
    Lines expected = Acquired("S", "L3", 0, 1, 1);
    const Lines seven = Acquired("T", "S7", 27, 0, 1);
    expected.insert(expected.end(), seven.begin(), seven.end());
    EXPECT_EQ(second.Taken(), expected);
    first.reset();
    EXPECT_EQ(second.session.Panels(), 0b11U);
    EXPECT_EQ(second.Say("MTAS7<;>qV"), Lines{"MTAS7<;>V27"});
}

// While a dialog holds the desk, a sliding phone hears why once, not at every step; its stops
// (X, I, V0) go out at once all the same.
TEST_F(WiThrottleSessionTest, ABusyDeskRefusesOnceNotAtEverySliderStepButStops) {
    Phone phone(*remote);
    phone.Say("MT+S7<;>S7");
    phone.Say("MTAS7<;>V27");
    sendEnabled = 0;
    const Lines busy = {"HM" + CRemoteDesk::BusyRefusal()};
    EXPECT_EQ(phone.Say("MTAS7<;>V9", 1000), busy);
    EXPECT_EQ(phone.Say("MTAS7<;>V18", 1100), Lines{});
    EXPECT_EQ(phone.Say("MTAS7<;>R0", 1200), Lines{});
    EXPECT_EQ(phone.Say("MTAS7<;>V45", 4000), busy);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 3);
    for (const char* stop : {"MTAS7<;>X", "MTAS7<;>I", "MTAS7<;>V0"}) {
        sendEnabled = 1;
        phone.Say("MTAS7<;>V27", 5000);
        sendEnabled = 0;
        const std::size_t mark = serial.Packets().size();
        EXPECT_EQ(phone.Say(stop, 5000), Lines{}) << stop;
        EXPECT_EQ(PacketsSince(mark), std::vector<Packet>{LocoPacket(1, 7, 0x70)}) << stop;
        EXPECT_EQ(phone.Say("MTAS7<;>qV", 5000), Lines{"MTAS7<;>V0"}) << stop;
    }
    sendEnabled = 1;
    EXPECT_EQ(phone.Say("MTAS7<;>V27", 5100), Lines{});
    EXPECT_EQ(doc->Slots[1].SpeedStep, 3);
}

// A lost phone never stops a loco someone else drives: phone A (watched) drives loco 3 and
// falls silent, phone B takes it and drives on; neither A's lapse nor A's drop touches it.
// A's other loco, which nobody else drove, stops, and A is told.
TEST_F(WiThrottleSessionTest, ALostPhoneStopsOnlyWhatItAloneDrove) {
    Phone a(*remote);
    Phone b(*remote);
    a.Say("HUphone-a", 0);
    a.Say("*+", 0);
    a.Say("MT+S3<;>S3", 0);
    a.Say("MT+S7<;>S7", 0);
    a.Say("MTAS3<;>V45", 0);
    a.Say("MTAS7<;>V45", 0);
    b.Say("M0+S3<;>S3", 2000);
    b.Say("M0AS3<;>V90", 2000);
    a.Taken();
    b.Taken();

    a.session.Tick(10000);
    EXPECT_EQ(a.Taken(), (Lines{"MTAS7<;>V0", "HM" + WiThrottleSession::HeartbeatText(10)}));
    EXPECT_EQ(b.Taken(), Lines{});
    EXPECT_EQ(doc->Slots[0].SpeedStep, 10);
    EXPECT_EQ(a.session.Watch(19999), WiThrottleSession::Verdict::Keep);
    EXPECT_EQ(a.session.Watch(20000), WiThrottleSession::Verdict::Silent);

    a.session.Detach();
    a.session.Dropped();
    EXPECT_EQ(doc->Slots[0].SpeedStep, 10);
    EXPECT_EQ(b.Taken(), Lines{});

    // Back with its device, it gets both again as they run now.
    Phone again(*remote);
    again.session.TakeOver(a.session);
    Lines expected = Acquired("T", "S3", 90, 1, 1);
    const Lines seven = Acquired("T", "S7", 0, 1, 1);
    expected.insert(expected.end(), seven.begin(), seven.end());
    EXPECT_EQ(again.Taken(), expected);
}

// A phone that drops without Q, heartbeat or not, stops what it alone drove, at once; one that
// says Q lets its locos run on.
TEST_F(WiThrottleSessionTest, APhoneThatDropsWithoutQuitStopsItsLocos) {
    for (const bool quit : {false, true}) {
        Phone phone(*remote);
        phone.Say("MT+S7<;>S7");
        phone.Say("MTAS7<;>V126");
        if (quit) phone.Say("Q");
        phone.session.Detach();
        phone.session.Dropped();
        EXPECT_EQ(doc->Slots[1].SpeedStep, quit ? 14 : 0) << quit;
        EXPECT_EQ(doc->Slots[1].Direction, 1) << quit;
    }
}

// When the connection is to be closed: unnamed after ten seconds, silent past twice its
// heartbeat when watched, silent for a minute when not. N and HU name it; any line is heard.
TEST_F(WiThrottleSessionTest, TheWatchClosesUnnamedAndSilentConnections) {
    using V = WiThrottleSession::Verdict;
    struct Case {
        std::vector<std::pair<int64_t, std::string>> lines;  // at a time, said
        int64_t at;
        V verdict;
    };
    const Case cases[] = {
        {{}, 9999, V::Keep},
        {{}, 10000, V::Unnamed},
        {{{9000, "MTA*<;>qV"}}, 10000, V::Unnamed},
        {{{100, "NHandy"}}, 10000, V::Keep},
        {{{100, "HUid-1"}}, 10000, V::Keep},
        {{{100, "NHandy"}}, 60099, V::Keep},
        {{{100, "NHandy"}}, 60100, V::Silent},
        {{{100, "NHandy"}, {50000, "*"}}, 100000, V::Keep},
        {{{100, "NHandy"}, {200, "*+"}}, 20199, V::Keep},
        {{{100, "NHandy"}, {200, "*+"}}, 20200, V::Silent},
        {{{100, "NHandy"}, {200, "*+"}, {15000, "NHandy"}}, 35000, V::Silent},
        {{{100, "NHandy"}, {200, "*+"}, {15000, "NHandy"}}, 34999, V::Keep},
        {{{100, "NHandy"}, {200, "Q"}}, 100000, V::Keep},
    };
    for (const Case& c : cases) {
        Phone phone(*remote);
        std::string said;
        for (const auto& [at, line] : c.lines) {
            phone.Say(line, at);
            said += line + " ";
        }
        EXPECT_EQ(phone.session.Watch(c.at), c.verdict) << said << "at " << c.at;
    }
}

TEST_F(WiThrottleSessionTest, QuitReleasesEveryLocoAndTheyRunOn) {
    Phone phone(*remote);
    phone.Say("MT+S7<;>S7");
    phone.Say("MTAS7<;>V126");
    const std::size_t packets = serial.Packets().size();
    EXPECT_EQ(phone.Say("Q"), Lines{});
    EXPECT_TRUE(phone.session.QuitAsked());
    EXPECT_FALSE(phone.session.HoldsAny());
    EXPECT_EQ(serial.Packets().size(), packets);
    EXPECT_EQ(doc->Slots[1].SpeedStep, 14);
}

TEST_F(WiThrottleSessionTest, RosterNamesCannotBreakTheRosterLine) {
    EXPECT_EQ(WiThrottleSession::FieldText("a]\\[b}|{c<;>d\r\ne"), "a] [b} {c< >d  e");
}

TEST(WiThrottleLineReaderTest, CutsLinesAtAnyLineEndAndKeepsHalfLines) {
    WiThrottleLineReader reader;
    EXPECT_EQ(reader.Feed("abc\ndef\r\n\r\nghi\rjk"), (Lines{"abc", "def", "ghi"}));
    EXPECT_EQ(reader.Pending(), 2U);
    EXPECT_EQ(reader.Feed("l\n"), Lines{"jkl"});
    EXPECT_FALSE(reader.Overlong());
}

TEST(WiThrottleLineReaderTest, ALineLongerThanFourKibibytesMarksTheStreamOverlong) {
    WiThrottleLineReader fits;
    EXPECT_EQ(fits.Feed(std::string(4096, 'x') + "\n").size(), 1U);
    WiThrottleLineReader tooLong;
    EXPECT_EQ(tooLong.Feed("ok\n" + std::string(4097, 'x')), Lines{"ok"});
    EXPECT_TRUE(tooLong.Overlong());
    EXPECT_EQ(tooLong.Pending(), 0U);
    EXPECT_EQ(tooLong.Feed("more\n"), Lines{});
}

TEST(WiThrottleCommandTest, KeysNameShortAndLongAddressesAlike) {
    EXPECT_EQ(WiThrottleCommand::AddressOfKey("S3"), 3);
    EXPECT_EQ(WiThrottleCommand::AddressOfKey("L98"), 98);
    EXPECT_EQ(WiThrottleCommand::AddressOfKey("L10239"), 10239);
    EXPECT_EQ(WiThrottleCommand::AddressOfKey("L99999999999"), 100000);
    EXPECT_EQ(WiThrottleCommand::AddressOfKey("X3"), -1);
    EXPECT_EQ(WiThrottleCommand::AddressOfKey("S"), -1);
}

// A station with 126 speeds, F0..F28 and a power switch (finestationfixture.h): loco 3 in
// panel 1 has F1 "Sound" (latching) and F2 "Pfeife" (momentary).
// On DCC-EX the roster tells a long address by its L, a phone takes and drives L1234, and a
// key whose form does not fit its number is refused with the reason; the first family refuses
// a long address with its own.
TEST(WiThrottleLongAddress, PhonesTakeLongAddressesOnDccExAndAreToldWhyNotElsewhere) {
    FineRemoteWorld world;
    Phone first(*world.remote);
    EXPECT_EQ(first.Say("MT+L1234<;>L1234"),
              Lines{"HMLange Adresse 1234: diese Zentrale fährt nur kurze Adressen von 1 bis 98."});

    world.desk->UseAddressRange(AddressRange::DccEx());
    world.doc->EditDefinition(1234)->Name = "V 200";
    ASSERT_EQ(world.doc->AppendDefined(1234), 1);
    Phone phone(*world.remote, 0, {.Name = "Movena", .HeartbeatSeconds = 10});
    phone.session.Greet();
    const Lines greeting = phone.Taken();
    ASSERT_GE(greeting.size(), 4U);
    EXPECT_EQ(greeting[3], "RL4]\\[BR 218}|{3}|{S]\\[V 100}|{7}|{S]\\[E 44}|{12}|{S"
                           "]\\[V 200}|{1234}|{L");

    const Lines taken = phone.Say("MT+L1234<;>L1234");
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(taken.front(), "MT+L1234<;>");
    EXPECT_EQ(taken.back(), "MTAL1234<;>s1");
    EXPECT_EQ(phone.Say("MTAL1234<;>V63"), Lines{});
    EXPECT_EQ(world.family.Last(1).Address, 1234);
    EXPECT_EQ(world.family.Last(1).Speed, 63);

    const Exchange refusals[] = {
        {"MT+L3<;>L3",
         {"HML3 ist keine lange Adresse: 1 bis 127 fährt die Zentrale als kurze Adresse (S3)."}},
        {"MT+S1234<;>S1234",
         {"HMS1234 ist keine kurze Adresse: kurze Adressen gehen bis 127, 1234 ist lang "
          "(L1234)."}},
        {"MT+L10240<;>L10240", {"HMLokadresse 10240 gibt es hier nicht: gültig sind 1 bis 10239."}},
    };
    for (const Exchange& e : refusals) EXPECT_EQ(phone.Say(e.in), e.out) << e.in;
    // By its roster name the phone uses the roster's own key.
    EXPECT_EQ(phone.Say("MS+L1234<;>EV 200").front(), "MS+L1234<;>");
}

class WiThrottleFineSessionTest : public ::testing::Test, protected FineRemoteWorld {
protected:
    void Run(Phone& phone, const std::vector<Exchange>& exchanges) {
        for (const Exchange& e : exchanges) EXPECT_EQ(phone.Say(e.in), e.out) << "in: " << e.in;
    }
};

TEST_F(WiThrottleFineSessionTest, AnAcquireGetsTheLabelsEveryFunctionAndTheFineSpeed) {
    Phone phone(*remote);
    std::string labels = "MTLS3<;>]\\[Licht]\\[Sound]\\[Pfeife";
    Lines states = {"MTAS3<;>F10"};
    for (int n = 1; n <= 28; ++n) {
        if (n > 2) labels += "]\\[F" + std::to_string(n);
        states.push_back("MTAS3<;>F0" + std::to_string(n));
    }
    Lines expected = {"MT+S3<;>", labels};
    expected.insert(expected.end(), states.begin(), states.end());
    expected.insert(expected.end(), {"MTAS3<;>V0", "MTAS3<;>R1", "MTAS3<;>s1"});
    EXPECT_EQ(phone.Say("MT+S3<;>S3"), expected);
}

// V sets any of the 126 and the phone that asks sees what it set; functions latch or act while
// pressed; every other phone holding the loco hears each change; no refusal for functions.
TEST_F(WiThrottleFineSessionTest, FineSpeedAndFunctionsReachTheStationAndEveryOtherPhone) {
    Phone a(*remote);
    Phone b(*remote);
    ASSERT_FALSE(a.Say("MT+S3<;>S3").empty());
    ASSERT_FALSE(b.Say("M0+L3<;>L3").empty());
    struct Row {
        std::string in;
        Lines toA;
        Lines toB;
        int speed;
        uint32_t functions;
    };
    const uint32_t light = LocoState::LightFunction;
    const Row rows[] = {
        {"MTAS3<;>V63", {}, {"M0AL3<;>V63"}, 63, light},
        {"MTAS3<;>qV", {"MTAS3<;>V63"}, {}, 63, light},
        {"MTAS3<;>V64", {}, {"M0AL3<;>V64"}, 64, light},
        {"MTAS3<;>F11", {}, {"M0AL3<;>F11"}, 64, light | 1u << 1},
        {"MTAS3<;>F01", {}, {}, 64, light | 1u << 1},
        {"MTAS3<;>F12", {}, {"M0AL3<;>F12"}, 64, light | 1u << 1 | 1u << 2},
        {"MTAS3<;>F02", {}, {"M0AL3<;>F02"}, 64, light | 1u << 1},
        {"MTAS3<;>F11", {}, {"M0AL3<;>F01"}, 64, light},
        {"MTAS3<;>F10", {}, {"M0AL3<;>F00"}, 64, 0},
        {"MTAS3<;>f1028", {}, {"M0AL3<;>F128"}, 64, 1u << 28},
        {"MTAS3<;>F129", {"HM" + CRemoteDesk::NoFunctionRefusal(29)}, {}, 64, 1u << 28},
        {"MTAS3<;>qs", {"MTAS3<;>s1"}, {}, 64, 1u << 28},
        {"MTAS3<;>V0", {}, {"M0AL3<;>V0"}, 0, 1u << 28},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(a.Say(row.in), row.toA);
        EXPECT_EQ(b.Taken(), row.toB);
        EXPECT_EQ(family.Last(0).Speed, row.speed);
        EXPECT_EQ(family.Last(0).Functions, row.functions);
    }
}

// A loco driven from elsewhere (the station's own throttle): the phone hears the light, the
// functions and the speed as the station tells them, and nothing goes back.
TEST_F(WiThrottleFineSessionTest, TheStationsWordReachesThePhone) {
    Phone phone(*remote);
    ASSERT_FALSE(phone.Say("MT+S3<;>S3").empty());
    ASSERT_EQ(phone.Say("MTAS3<;>F10"), Lines{});  // light off
    const std::size_t sent = family.states.size();

    StationSays(3, 21, 1, LocoState::LightFunction | 1u << 4);

    EXPECT_EQ(phone.Taken(), (Lines{"MTAS3<;>F10", "MTAS3<;>F14", "MTAS3<;>V21"}));
    EXPECT_EQ(family.states.size(), sent);
}

TEST_F(WiThrottleFineSessionTest, PowerIsSwitchedFromThePhoneAndEveryPhoneHearsTheStation) {
    Phone phone(*remote);
    phone.session.Greet();
    const Lines greeting = phone.Taken();
    EXPECT_NE(std::find(greeting.begin(), greeting.end(), "PPA2"), greeting.end())
        << "unknown until the station says";

    EXPECT_EQ(phone.Say("PPA1"), Lines{});
    EXPECT_EQ(family.power, std::vector<bool>{true});
    desk->ApplyStationPower(TrackPower::On);
    EXPECT_EQ(phone.Taken(), Lines{"PPA1"});
    EXPECT_EQ(phone.Say("PPA0"), Lines{});
    desk->ApplyStationPower(TrackPower::Off);
    EXPECT_EQ(phone.Taken(), Lines{"PPA0"});
    EXPECT_EQ(family.power, (std::vector<bool>{true, false}));

    Phone later(*remote);
    later.session.Greet();
    const Lines told = later.Taken();
    EXPECT_NE(std::find(told.begin(), told.end(), "PPA0"), told.end());

    sendEnabled = 0;
    EXPECT_EQ(phone.Say("PPA1"), Lines{"HM" + CRemoteDesk::BusyRefusal()});
    EXPECT_EQ(family.power, (std::vector<bool>{true, false}));
}

}  // namespace
