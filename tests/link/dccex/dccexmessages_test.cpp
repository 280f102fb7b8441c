// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexmessages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dccexcommandline.h"

namespace {

// Builders run while the table is built, so each row already holds the returned line and the loop
// only compares strings.
struct Built {
    std::string line;
    std::string expected;
};

// Power with a track puts the track word after the state; FunctionGroup leaves out a second byte
// when none is given; ReadBit(29, 5) builds the same "V" line as a bit verify with value 0.
TEST(DccExMessages, CommandBuildersGiveTheExactLine) {
    using namespace DccExCommand;
    const std::vector<Built> table = {
        {Throttle(3, 27, 1), "<t 3 27 1>"},
        {Throttle(1234, 0, 0), "<t 1234 0 0>"},
        {Throttle(3, -1, 1), "<t 3 -1 1>"},
        {AskLoco(3), "<t 3>"},
        {Function(3, 2, true), "<F 3 2 1>"},
        {Function(3, 0, false), "<F 3 0 0>"},
        {FunctionGroup(3, 144), "<f 3 144>"},
        {FunctionGroup(3, 222, 5), "<f 3 222 5>"},
        {EmergencyStopAll(), "<!>"},
        {Pause(), "<!P>"},
        {Resume(), "<!R>"},
        {PauseQuery(), "<!Q>"},
        {Power(true), "<1>"},
        {Power(false), "<0>"},
        {Power(true, "MAIN"), "<1 MAIN>"},
        {Power(true, "JOIN"), "<1 JOIN>"},
        {Power(false, "B"), "<0 B>"},
        {Status(), "<s>"},
        {Capacity(), "<#>"},
        {Forget(3), "<- 3>"},
        {ForgetAll(), "<->"},
        {TrackModes(), "<=>"},
        {ReadCv(29), "<R 29>"},
        {VerifyCv(29, 6), "<V 29 6>"},
        {ReadBit(29, 5), "<V 29 5 0>"},
        {VerifyBit(29, 5, 1), "<V 29 5 1>"},
        {WriteCv(3, 20), "<W 3 20>"},
        {WriteBit(29, 5, 1), "<B 29 5 1>"},
        {ReadAddress(), "<R>"},
        {WriteAddress(1234), "<W 1234>"},
        {ReadLocoId(), "<R LOCOID>"},
        {ReadConsist(), "<R CONSIST>"},
        {WriteCvOnMain(3, 3, 20), "<w 3 3 20>"},
        {WriteBitOnMain(3, 29, 5, 1), "<b 3 29 5 1>"},
    };
    for (const Built& built : table) EXPECT_EQ(built.line, built.expected);
}

// Banner adds the "V-" and "G-" markers around its parts, Diagnostic wraps its text in "<* " and "
// *>" and keeps any ">" inside it, and BitWritten prints the "r0|0|" prefix that OldBitResult
// fills with its own two numbers.
TEST(DccExMessages, ReplyBuildersGiveTheExactLine) {
    using namespace DccExReply;
    const std::vector<Built> table = {
        {Loco(3, 0, 179, 0), "<l 3 0 179 0>"},
        {Loco(3, 0, 150, 1), "<l 3 0 150 1>"},
        // The map goes out signed, as the station prints it: F31 makes it negative.
        {Loco(3, 0, 128, 0x80000001U), "<l 3 0 128 -2147483647>"},
        {UnknownLoco(7), "<l 7 -1 128 0>"},
        {OldThrottle(1, 50, 1), "<T 1 50 1>"},
        {Banner("5.6.0", "MEGA", "STANDARD_MOTOR_SHIELD", "sim"),
         "<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>"},
        {TrackMode('A', "MAIN"), "<= A MAIN>"},
        {Error(), "<X>"},
        {Capacity(50), "<# 50>"},
        {Forgotten(3), "<- 3>"},
        {Paused(), "<!PAUSED>"},
        {Resumed(), "<!RESUMED>"},
        {Diagnostic("PARSING:t 3 50 1>"), "<* PARSING:t 3 50 1> *>"},
        {CvValue(29, 6), "<v 29 6>"},
        {CvValue(29, -1), "<v 29 -1>"},
        {CvBitValue(29, 5, 1), "<v 29 5 1>"},
        {CvWritten(3, 20), "<r 3 20>"},
        {BitWritten(29, 5, 1), "<r0|0|29 5 1>"},
        {Address(1234), "<r 1234>"},
        {Address(-1), "<r -1>"},
        {LongAddressUnsupported(100), "<r LONG 100 UNSUPPORTED>"},
        {AddressWritten(1234), "<w 1234>"},
        {LocoId(3), "<r LOCOID 3>"},
        {Consist(0), "<r CONSIST 0>"},
        {OldCvResult(7, 8, 29, 6), "<r7|8|29 6>"},
        {OldBitResult(7, 8, 29, 5, 1), "<r7|8|29 5 1>"},
    };
    for (const Built& built : table) EXPECT_EQ(built.line, built.expected);
}

// Bit 7 of the byte is the direction (128 forward, 0 reverse) and the low seven bits are 0 for
// stop, 1 for emergency stop, otherwise speed + 1: 50 forward gives 128 + 51 = 179, 126 reverse
// gives 127, -1 reverse gives 1.
TEST(DccExMessages, SpeedByteCarriesDirectionStopAndEmergencyStop) {
    struct Case {
        int speed, direction, byte;
    };
    for (const Case& c : std::vector<Case>{{0, 1, 128},
                                           {0, 0, 0},
                                           {-1, 1, 129},
                                           {-1, 0, 1},
                                           {1, 1, 130},
                                           {50, 1, 179},
                                           {21, 1, 150},
                                           {126, 1, 255},
                                           {126, 0, 127},
                                           {1, 0, 2}}) {
        EXPECT_EQ(DccExSpeed::SpeedByte(c.speed, c.direction), c.byte)
            << c.speed << " " << c.direction;
    }
}

// In the per-track form the first flag drives output A and a MAIN line, the second drives output B
// and a PROG line, and the third powers both outputs and adds a JOIN line; a bare "<p1>" or "<p0>"
// appears only when both outputs agree. The single form sends just one line: bare when both agree,
// otherwise the one powered track.
TEST(DccExMessages, PowerBurstsOfBothForms) {
    using DccExReply::PowerBurst;
    using Form = DccExReply::PowerForm;
    using Lines = std::vector<std::string>;
    EXPECT_EQ(PowerBurst(true, true, false, Form::PerTrack),
              (Lines{"<p1 A>", "<p1 B>", "<p1>", "<p1 MAIN>", "<p1 PROG>"}));
    EXPECT_EQ(PowerBurst(false, false, false, Form::PerTrack), (Lines{"<p0 A>", "<p0 B>", "<p0>"}));
    EXPECT_EQ(PowerBurst(true, false, false, Form::PerTrack),
              (Lines{"<p1 A>", "<p0 B>", "<p1 MAIN>"}));
    EXPECT_EQ(PowerBurst(false, true, false, Form::PerTrack),
              (Lines{"<p0 A>", "<p1 B>", "<p1 PROG>"}));
    EXPECT_EQ(PowerBurst(true, false, true, Form::PerTrack),
              (Lines{"<p1 A>", "<p1 B>", "<p1>", "<p1 JOIN>"}));
    EXPECT_EQ(PowerBurst(true, true, false, Form::Single), (Lines{"<p1>"}));
    EXPECT_EQ(PowerBurst(false, false, false, Form::Single), (Lines{"<p0>"}));
    EXPECT_EQ(PowerBurst(true, false, false, Form::Single), (Lines{"<p1 MAIN>"}));
    EXPECT_EQ(PowerBurst(false, true, false, Form::Single), (Lines{"<p1 PROG>"}));
    EXPECT_EQ(PowerBurst(true, false, true, Form::Single), (Lines{"<p1 JOIN>"}));
}

// Each built command is parsed back to check that builder and parser agree on its form; ReadBit
// parses as VerifyBit because it builds the "V" line, and Resume and PauseQuery are checked only
// here.
TEST(DccExMessages, EveryCommandBuiltParsesAsWhatItIs) {
    using namespace DccExCommand;
    using Kind = DccExCommandLine::Kind;
    const std::vector<std::pair<std::string, Kind>> table = {
        {Throttle(3, 27, 1), Kind::Throttle},
        {AskLoco(3), Kind::AskLoco},
        {Function(3, 2, true), Kind::Function},
        {FunctionGroup(3, 144), Kind::FunctionGroup},
        {EmergencyStopAll(), Kind::EmergencyStopAll},
        {Pause(), Kind::Pause},
        {Resume(), Kind::Resume},
        {PauseQuery(), Kind::PauseQuery},
        {Power(true), Kind::Power},
        {Power(false, "PROG"), Kind::Power},
        {Status(), Kind::Status},
        {Capacity(), Kind::Capacity},
        {Forget(3), Kind::Forget},
        {ForgetAll(), Kind::ForgetAll},
        {TrackModes(), Kind::TrackModes},
        {ReadCv(29), Kind::ReadCv},
        {VerifyCv(29, 6), Kind::VerifyCv},
        {ReadBit(29, 5), Kind::VerifyBit},
        {WriteCv(3, 20), Kind::WriteCv},
        {WriteBit(29, 5, 1), Kind::WriteBit},
        {ReadAddress(), Kind::ReadAddress},
        {WriteAddress(1234), Kind::WriteAddress},
        {ReadLocoId(), Kind::ReadLocoId},
        {ReadConsist(), Kind::ReadConsist},
        {WriteCvOnMain(3, 3, 20), Kind::WriteCvOnMain},
        {WriteBitOnMain(3, 29, 5, 1), Kind::WriteBitOnMain},
    };
    // Each pair holds the built line and the kind it should parse as.
    for (const auto& [line, kind] : table) {
        EXPECT_EQ(DccExCommandLine::Parse(line).What, kind) << line;
    }
}

}  // namespace
