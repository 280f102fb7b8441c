// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexpowertracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dccexmessages.h"

namespace {

using State = DccExPowerTracker::State;

DccExPowerTracker After(const std::vector<std::string>& lines,
                        DccExPowerTracker tracker = DccExPowerTracker()) {
    for (const std::string& line : lines) tracker.Apply(DccExStationEvent::DecodeReply(line));
    return tracker;
}

TEST(DccExPowerTracker, UnknownUntilTheStationSaysSo) {
    EXPECT_EQ(DccExPowerTracker().Main(), State::Unknown);
    EXPECT_EQ(After({"<l 3 0 179 0>", "<X>", "<iDCC-EX V-5.6.0 / MEGA / X G-y>"}).Main(),
              State::Unknown);
}

TEST(DccExPowerTracker, EveryVersionsBurstsInAnyOrder) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        State main, prog;
        bool joined;
    };
    const std::vector<Case> table = {
        {"4.x on", {"<p1>"}, State::On, State::On, false},
        {"4.x off", {"<p1>", "<p0>"}, State::Off, State::Off, false},
        {"4.x main only", {"<p1 MAIN>"}, State::On, State::Unknown, false},
        {"4.x prog alone means main off", {"<p1>", "<p1 PROG>"}, State::Off, State::On, false},
        {"4.x join", {"<p1 JOIN>"}, State::On, State::On, true},
        {"5.6 on",
         {"<p1 A>", "<p1 B>", "<p1>", "<p1 MAIN>", "<p1 PROG>"},
         State::On,
         State::On,
         false},
        {"5.4.1 order",
         {"<p1 A>", "<p1 B>", "<p1 MAIN>", "<p1 PROG>", "<p1>"},
         State::On,
         State::On,
         false},
        {"5.6 off",
         {"<p1 A>", "<p1 B>", "<p1>", "<p0 A>", "<p0 B>", "<p0>"},
         State::Off,
         State::Off,
         false},
        {"5.6 main only", {"<p1 A>", "<p0 B>", "<p1 MAIN>"}, State::On, State::Off, false},
        // The newer form says no "main off" line: the output does.
        {"5.6 prog only after all on",
         {"<p1 A>", "<p1 B>", "<p1>", "<p0 A>", "<p1 B>", "<p1 PROG>"},
         State::Off,
         State::On,
         false},
        {"5.2 join", {"<p1 A>", "<p1 B>", "<p1>", "<p1  JOIN>"}, State::On, State::On, true},
        {"join ends with main off", {"<p1 JOIN>", "<p0>"}, State::Off, State::Off, false},
        // Outputs in other modes than the defaults.
        {"main moved to C",
         {"<= A DC>", "<= C MAIN>", "<p1 A>", "<p0 C>"},
         State::Off,
         State::Unknown,
         false},
        {"a second main output on",
         {"<= C MAIN>", "<p0 A>", "<p1 C>"},
         State::On,
         State::Unknown,
         false},
    };
    for (const Case& c : table) {
        const DccExPowerTracker tracker = After(c.lines);
        EXPECT_EQ(tracker.Main(), c.main) << c.what;
        EXPECT_EQ(tracker.Prog(), c.prog) << c.what;
        EXPECT_EQ(tracker.Joined(), c.joined) << c.what;
    }
}

TEST(DccExPowerTracker, TellsWhenMainChangedAndForgetsOnReset) {
    DccExPowerTracker tracker;
    EXPECT_TRUE(tracker.Apply(DccExStationEvent::DecodeReply("<p1 A>")));
    EXPECT_FALSE(tracker.Apply(DccExStationEvent::DecodeReply("<p1 B>")));
    EXPECT_FALSE(tracker.Apply(DccExStationEvent::DecodeReply("<p1>")));
    EXPECT_TRUE(tracker.Apply(DccExStationEvent::DecodeReply("<p0 A>")));
    tracker.Reset();
    EXPECT_EQ(tracker.Main(), State::Unknown);
}

TEST(DccExPowerTracker, ReadsTheBurstsTheSimulatorBuilds) {
    using DccExReply::PowerBurst;
    using Form = DccExReply::PowerForm;
    for (Form form : {Form::PerTrack, Form::Single}) {
        for (int mask = 0; mask < 8; ++mask) {
            const bool main = (mask & 1) != 0, prog = (mask & 2) != 0, joined = (mask & 4) != 0;
            // Start from the opposite, so every line of the burst has to count.
            DccExPowerTracker tracker = After(PowerBurst(!main, !prog, false, form));
            tracker = After(PowerBurst(main, prog, joined, form), tracker);
            EXPECT_EQ(tracker.Main(), main ? State::On : State::Off) << mask;
            EXPECT_EQ(tracker.Joined(), joined && main) << mask;
        }
    }
}

}  // namespace
