// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimstation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dccexframereader.h"
#include "dccexpowertracker.h"
#include "dccexstationevent.h"

namespace {

using Lines = std::vector<std::string>;
using Kind = DccExStationEvent::Kind;

constexpr int64_t Ms = 1000;

// A station driven on a clock of the test's own: commands go in, time passes, lines come out.
class Station {
public:
    explicit Station(DccExSimStation::Settings settings = {}) : station_(settings) {}

    // Sends bytes now and lets the station run until nothing is due within `within`.
    Lines Send(const std::string& bytes, int64_t within = 10 * Ms) {
        station_.Receive(bytes, now_);
        return Wait(within);
    }
    // Lets time pass up to `span`, running the station at each moment something is due.
    Lines Wait(int64_t span) {
        const int64_t end = now_ + span;
        station_.Run(now_);
        for (int64_t due; (due = station_.NextDueUs()) >= 0 && due <= end;) {
            now_ = std::max(now_, due);
            station_.Run(now_);
        }
        now_ = end;
        return station_.TakeOutput();
    }
    DccExSimStation& operator*() { return station_; }
    DccExSimStation* operator->() { return &station_; }
    int64_t Now() const { return now_; }

private:
    DccExSimStation station_;
    int64_t now_ = 0;
};

DccExSimStation::Settings Firmware(const char* version) {
    DccExSimStation::Settings settings;
    settings.Firmware = version;
    return settings;
}

TEST(DccExSimStation, BootsAfterTheResetDelayWithItsStartUpLines) {
    Station station;
    station->Reboot(station.Now());
    // What is sent while it boots is read once it runs.
    EXPECT_EQ(station.Send("<s>", 1499 * Ms), Lines{});
    const Lines boot = station.Wait(2 * Ms);
    ASSERT_GE(boot.size(), 6U);
    // The desk's frame reader reads the start-up as it must: two diagnostics (one over two
    // lines holding ">"), the banner, the power burst; then the answer to <s>.
    std::string stream;
    for (const std::string& line : boot) stream += line + "\n";
    std::vector<Kind> kinds;
    for (const DccExFrame& frame : DccExFrameReader().Feed(stream)) {
        kinds.push_back(DccExStationEvent::Decode(frame).What);
    }
    const std::vector<Kind> expected = {
        Kind::Diagnostic, Kind::Diagnostic, Kind::Banner, Kind::Power, Kind::Power,  Kind::Power,
        Kind::Banner,     Kind::Power,      Kind::Power,  Kind::Power, Kind::Ignored};
    EXPECT_EQ(kinds, expected) << stream;
    EXPECT_NE(boot[1].find('\n'), std::string::npos);
    EXPECT_NE(boot[1].find('>'), std::string::npos);
    EXPECT_EQ(boot[2], "<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>");
    EXPECT_EQ(Lines(boot.begin() + 3, boot.begin() + 6), (Lines{"<p0 A>", "<p0 B>", "<p0>"}));
}

TEST(DccExSimStation, ALongBootChattersBeforeTheBanner) {
    DccExSimStation::Settings settings;
    settings.BootMs = 8000;
    settings.ChattyBoot = true;
    Station station(settings);
    station->Reboot(station.Now());
    const Lines early = station.Wait(7000 * Ms);
    ASSERT_FALSE(early.empty());
    for (const std::string& line : early) EXPECT_NE(line.front(), '<') << line;
    const Lines rest = station.Wait(1000 * Ms);
    ASSERT_GE(rest.size(), 3U);
    EXPECT_EQ(rest[2].rfind("<iDCC-EX", 0), 0U);
}

TEST(DccExSimStation, ThrottleTableAnswersOnlyOnChange) {
    Station station;
    struct Step {
        std::string command;
        Lines answer;
    };
    const std::vector<Step> steps = {
        {"<t 3 50 1>", {"<l 3 0 179 0>"}},
        {"<t 3 50 1>", {}},
        {"<t 3 0 1>", {"<l 3 0 128 0>"}},
        {"<t 3 127 1>", {"<X>"}},
        {"<t 3 -2 1>", {"<X>"}},
        {"<t 3 5 2>", {"<X>"}},
        {"<t 10240 5 1>", {"<X>"}},
        {"<t 0 5 1>", {"<X>"}},
        {"<t 1 7 60 0>", {"<T 1 60 0>", "<l 7 0 61 0>"}},
        {"<t 1234 1 1>", {"<l 1234 0 130 0>"}},
        {"<t 3>", {"<l 3 0 128 0>"}},
        {"<t 9>", {"<l 9 -1 128 0>"}},
        {"<#>", {"<# 47>"}},
        // Every loco to the emergency stop, its direction kept.
        {"<!>", {"<l 3 0 129 0>", "<l 7 0 1 0>", "<l 1234 0 129 0>"}},
        {"<t 0 -1 1>", {"<l 3 0 129 0>", "<l 7 0 1 0>", "<l 1234 0 129 0>"}},
        {"<- 7>", {"<l 7 0 1 0>", "<- 7>"}},
        {"<- 7>", {}},
        {"<->", {"<l 3 0 1 0>", "<- 3>", "<l 1234 0 1 0>", "<- 1234>"}},
        {"<#>", {"<# 50>"}},
        {"<Z 1>", {"<X>"}},
        {"<t 3 x 1>", {"<X>"}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(station.Send(step.command), step.answer) << step.command;
}

TEST(DccExSimStation, AFullTableRefuses) {
    DccExSimStation::Settings settings;
    settings.Capacity = 2;
    Station station(settings);
    station.Send("<t 1 1 1><t 2 1 1>");
    const Lines full = station.Send("<t 3 1 1>");
    ASSERT_EQ(full.size(), 2U);
    EXPECT_EQ(full[0].rfind("<*", 0), 0U);
    EXPECT_EQ(full[1], "<X>");
    EXPECT_EQ(station->Locos().size(), 2U);
    // An older version only says so in a diagnostic.
    DccExSimStation::Settings olderSettings = Firmware("5.4.0");
    olderSettings.Capacity = 1;
    Station small(olderSettings);
    small.Send("<t 1 1 1>");
    const Lines ignored = small.Send("<t 2 1 1>");
    ASSERT_EQ(ignored.size(), 1U);
    EXPECT_EQ(ignored[0].rfind("<*", 0), 0U);
}

TEST(DccExSimStation, FunctionsOneBroadcastPerChange) {
    Station station;
    struct Step {
        std::string command;
        Lines answer;
    };
    const std::vector<Step> steps = {
        {"<F 3 0 1>", {"<l 3 0 128 1>"}},
        {"<F 3 0 1>", {}},
        {"<F 3 2 5>", {}},  // anything but 1 is off
        {"<F 3 31 1>", {"<l 3 0 128 -2147483647>"}},
        {"<F 3 31 0>", {"<l 3 0 128 1>"}},
        {"<F 3 40 1>", {}},  // sent once, never stored
        {"<F 3 69 1>", {"<X>"}},
        {"<F 0 1 1>", {"<X>"}},
        {"<F 3 -1 1>", {"<X>"}},
        // F0-F4 group: 128 + F0*16 + F1*1 + F2*2: F0 already on, F1 and F2 change.
        {"<f 3 147>", {"<l 3 0 128 3>", "<l 3 0 128 7>"}},
        {"<f 3 128>", {"<l 3 0 128 6>", "<l 3 0 128 4>", "<l 3 0 128 0>"}},
        {"<f 3 177>", {"<l 3 0 128 32>"}},             // F5
        {"<f 3 168>", {"<l 3 0 128 4128>"}},           // F12
        {"<f 3 222 1>", {"<l 3 0 128 12320>"}},        // F13
        {"<f 3 223 128>", {"<l 3 0 128 268447776>"}},  // F28
        {"<f 3 100>", {"<X>"}},
        {"<f 3 224 1>", {"<X>"}},
    };
    for (const Step& step : steps)
        EXPECT_EQ(station.Send(step.command), step.answer) << step.command;
}

TEST(DccExSimStation, PowerBurstsOnlyOnChangeAndTheTrackerFollows) {
    Station station;
    DccExPowerTracker tracker;
    struct Step {
        std::string command;
        Lines answer;
        bool main;
    };
    const std::vector<Step> steps = {
        {"<1>", {"<p1 A>", "<p1 B>", "<p1>", "<p1 MAIN>", "<p1 PROG>"}, true},
        {"<1>", {}, true},
        {"<0>", {"<p0 A>", "<p0 B>", "<p0>"}, false},
        {"<1 MAIN>", {"<p1 A>", "<p0 B>", "<p1 MAIN>"}, true},
        {"<1 JOIN>", {"<p1 A>", "<p1 B>", "<p1>", "<p1 JOIN>"}, true},
        {"<1 JOIN>", {}, true},
        {"<0 A>", {"<p0 A>", "<p0 B>", "<p0>"}, false},
        {"<1 b>", {"<p0 A>", "<p1 B>", "<p1 PROG>"}, false},
        {"<1 C>", {"<X>"}, false},
        {"<0 JOIN>", {"<X>"}, false},
        {"<=>", {"<= A MAIN>", "<= B PROG>"}, false},
        {"<s>",
         {"<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>", "<p0 A>", "<p1 B>", "<p1 PROG>",
          "<H 1 0>"},
         false},
    };
    for (const Step& step : steps) {
        const Lines answer = station.Send(step.command);
        EXPECT_EQ(answer, step.answer) << step.command;
        for (const std::string& line : answer) tracker.Apply(DccExStationEvent::DecodeReply(line));
        EXPECT_EQ(tracker.Main() == DccExPowerTracker::State::On, step.main) << step.command;
        EXPECT_EQ(station->MainOn(), step.main) << step.command;
    }
}

TEST(DccExSimStation, OlderVersionsSpeakTheirOwnForms) {
    Station old(Firmware("4.2.0"));
    EXPECT_EQ(old.Send("<1>"), Lines{"<p1>"});
    EXPECT_EQ(old.Send("<1 PROG>"), Lines{});
    EXPECT_EQ(old.Send("<0 MAIN>"), Lines{"<p1 PROG>"});
    EXPECT_EQ(old.Send("<t 3 5 1><t 4 5 1>"), (Lines{"<l 3 0 134 0>", "<l 4 1 134 0>"}));
    EXPECT_EQ(old.Send("<#>"), Lines{"<# 50>"});
    EXPECT_EQ(old.Send("<t 3 0 1>"), Lines{"<l 3 0 128 0>"});
    // Only the loco whose state changed is printed; forgetting prints nothing.
    EXPECT_EQ(old.Send("<t 3 -1 1><!>"), (Lines{"<l 3 0 129 0>", "<l 4 1 129 0>"}));
    EXPECT_EQ(old.Send("<!>"), Lines{});
    EXPECT_EQ(old.Send("<- 3>"), Lines{});
    EXPECT_EQ(old.Send("<!P>"), Lines{"<X>"});

    Station newest;
    EXPECT_EQ(newest.Send("<!P>"), Lines{"<!PAUSED>"});
    EXPECT_EQ(newest.Send("<!P>"), Lines{});
    EXPECT_EQ(newest.Send("<!Q>"), Lines{"<!PAUSED>"});
    EXPECT_EQ(newest.Send("<!R>"), Lines{"<!RESUMED>"});
}

TEST(DccExSimStation, ReadsOnlyFramesOneCommandPerLoopAndDropsOverlongOnes) {
    Station station;
    // Outside <...> everything is ignored; an unfinished frame gives way to a new "<".
    EXPECT_EQ(station.Send("hello\r\n<t 3 1 1>\r\nnoise <t 3 <t 3 2 1>"),
              (Lines{"<l 3 0 130 0>", "<l 3 0 131 0>"}));
    std::string longest = "<t 3 3 1" + std::string(63 - 7, ' ') + ">";
    EXPECT_EQ(station.Send(longest), Lines{"<l 3 0 132 0>"});
    const Lines dropped = station.Send("<t 3 4 1" + std::string(63 - 6, ' ') + "><t 3 5 1>");
    ASSERT_EQ(dropped.size(), 2U);
    EXPECT_EQ(dropped[0].rfind("<* ", 0), 0U);
    EXPECT_EQ(dropped[1], "<l 3 0 134 0>");
    const auto received = station->TakeReceived();
    ASSERT_GE(received.size(), 2U);
    EXPECT_TRUE(received[received.size() - 2].Dropped);

    // Five commands in one write are handled a millisecond apart.
    station->Receive("<t 1 1 1><t 2 1 1><t 3 9 1><t 4 1 1><t 5 1 1>", station.Now());
    station->Run(station.Now());
    EXPECT_EQ(station->TakeOutput().size(), 1U);
    EXPECT_EQ(station.Wait(4 * Ms).size(), 4U);
}

TEST(DccExSimStation, ProgrammingTrackTimesAndForms) {
    Station station;
    // A read takes its time; a second operation meanwhile is refused.
    EXPECT_EQ(station.Send("<R 29>", 500 * Ms), Lines{});
    EXPECT_EQ(station.Send("<R 1>", 499 * Ms), Lines{"<X>"});
    EXPECT_EQ(station.Wait(1 * Ms), Lines{"<v 29 6>"});
    struct Step {
        std::string command;
        Lines answer;
        int64_t takes;  // ms
    };
    const std::vector<Step> steps = {
        {"<R 1>", {"<v 1 3>"}, 1000},
        {"<V 29 6>", {"<v 29 6>"}, 800},
        {"<V 29 7>", {"<v 29 6>"}, 1000},
        {"<V 29 2 0>", {"<v 29 2 1>"}, 800},
        {"<W 3 20>", {"<r 3 20>"}, 500},
        {"<R 3>", {"<v 3 20>"}, 1000},
        {"<W 8 1>", {"<r 8 -1>"}, 1500},  // read only: fails, three times as long
        {"<B 29 0 1>", {"<r0|0|29 0 1>"}, 500},
        {"<R 29 7 8>", {"<r7|8|29 7>"}, 1000},
        {"<W 29 6 7 8>", {"<r7|8|29 6>"}, 500},
        {"<B 29 0 1 7 8>", {"<r7|8|29 0 1>"}, 500},
        {"<R>", {"<r 3>"}, 4000},
        {"<W 1234>", {"<w 1234>"}, 1000},
        {"<R>", {"<r 1234>"}, 4000},
        {"<R LOCOID>", {"<r LOCOID 1234>"}, 4000},
        {"<W 5>", {"<w 5>"}, 1000},
        {"<R>", {"<r 5>"}, 4000},
        {"<R 1025>", {"<X>"}, 0},
        {"<W 3 256>", {"<X>"}, 0},
        {"<B 29 8 1>", {"<X>"}, 0},
        {"<W 10240>", {"<X>"}, 0},
        // Programming on the main is never answered.
        {"<w 3 3 20>", {}, 0},
        {"<b 3 29 5 1>", {}, 0},
        {"<r 3 29>", {"<X>"}, 0},
    };
    for (const Step& step : steps) {
        if (step.takes > 0) {
            EXPECT_EQ(station.Send(step.command, step.takes * Ms - 1), Lines{}) << step.command;
            EXPECT_EQ(station.Wait(1), step.answer) << step.command;
        } else {
            EXPECT_EQ(station.Send(step.command), step.answer) << step.command;
        }
    }
    EXPECT_EQ(station->Decoder().Cv(17), 196);
    EXPECT_EQ(station->Decoder().Cv(18), 210);
    EXPECT_EQ(station->Decoder().Cv(29) & 0x20, 0);
    EXPECT_EQ(station->MainCvs().at({3, 3}), 20);
    EXPECT_EQ(station->MainCvs().at({3, 29}), 32);

    // A long address of 127 or below cannot be driven.
    station->Decoder().SetCv(29, 0x26);
    station->Decoder().SetCv(17, 192);
    station->Decoder().SetCv(18, 100);
    EXPECT_EQ(station.Send("<R>", 4000 * Ms), Lines{"<r LONG 100 UNSUPPORTED>"});
    // A muted decoder fails every operation, three times as slowly.
    station->Decoder().Muted = true;
    EXPECT_EQ(station.Send("<R 29>", 2999 * Ms), Lines{});
    EXPECT_EQ(station.Wait(1 * Ms), Lines{"<v 29 -1>"});
    EXPECT_EQ(station.Send("<R>", 12000 * Ms), Lines{"<r -1>"});
    EXPECT_EQ(station.Send("<W 3 1>", 1500 * Ms), Lines{"<r 3 -1>"});
    EXPECT_EQ(station->Decoder().Cv(3), 20);
}

TEST(DccExSimStation, ProgrammingTimesScale) {
    DccExSimStation::Settings settings;
    settings.ProgTimePercent = 10;
    Station station(settings);
    EXPECT_EQ(station.Send("<R 29>", 99 * Ms), Lines{});
    EXPECT_EQ(station.Wait(1 * Ms), Lines{"<v 29 6>"});
}

TEST(DccExSimStation, WithoutAProgrammingTrackEveryOperationAnswersMinusThreeAtOnce) {
    DccExSimStation::Settings settings;
    settings.NoProgTrack = true;
    Station station(settings);
    const std::vector<std::pair<std::string, std::string>> answers = {
        {"<R 29>", "<v 29 -3>"},  {"<V 29 5 0>", "<v 29 5 -3>"},
        {"<W 3 20>", "<r 3 -3>"}, {"<B 29 5 1>", "<r0|0|29 5 -3>"},
        {"<R>", "<r -3>"},        {"<W 1234>", "<w -3>"},
    };
    for (const auto& [command, answer] : answers) {
        EXPECT_EQ(station.Send(command), Lines{answer}) << command;
    }
    EXPECT_EQ(station->Decoder().Cv(3), 0);
}

TEST(DccExSimStation, ARebootForgetsEverything) {
    Station station;
    station.Send("<1><t 3 50 1><F 3 0 1>");
    station.Send("<R 29>", 100 * Ms);
    station->Reboot(station.Now());
    EXPECT_TRUE(station->Locos().empty());
    EXPECT_FALSE(station->MainOn());
    const Lines boot = station.Wait(3000 * Ms);
    // The read under way is never answered; the banner comes again with power off.
    for (const std::string& line : boot) EXPECT_EQ(line.find("<v"), std::string::npos) << line;
    ASSERT_GE(boot.size(), 6U);
    EXPECT_EQ(boot[5], "<p0>");
    EXPECT_EQ(station.Send("<t 3>"), Lines{"<l 3 -1 128 0>"});
}

TEST(DccExSimStation, ChangesFromElsewhereAreBroadcast) {
    Station station;
    EXPECT_TRUE(station->Drive(3, 20, 1));
    EXPECT_TRUE(station->SetFunction(3, 0, true));
    EXPECT_FALSE(station->Drive(3, 127, 1));
    station->SetPower(true);
    station->SetPower(true);
    station->SetPaused(true);
    EXPECT_EQ(station.Wait(0), (Lines{"<l 3 0 149 0>", "<l 3 0 149 1>", "<p1 A>", "<p1 B>", "<p1>",
                                      "<p1 MAIN>", "<p1 PROG>", "<!PAUSED>"}));
}

}  // namespace
