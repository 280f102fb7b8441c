// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexcommandline.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = DccExCommandLine::Kind;

// Each row is parsed, and the fields that belong to its kind are gathered into one vector in the
// order the Case comment gives, so a single table covers every form. Kinds the switch does not
// list, such as EmergencyStopAll, Pause or Status, leave the vector empty, which is why their rows
// expect {}.
TEST(DccExCommandLine, TakesEveryFormApart) {
    struct Case {
        std::string line;
        Kind kind;
        // The fields that matter for the form, in a fixed order: cab, speed, dir / fn, state /
        // cv, bit, value / echo numbers.
        std::vector<int> fields;
        // Track defaults to empty. Power rows expect the track word upper-cased whatever its case
        // in the line: "main" gives "MAIN" and "c" gives "C".
        std::string track = "";
    };
    // Rows worth noting: "t 3 -1 0" without angle brackets still parses as Throttle; four numbers
    // after "t" make ThrottleOld with Reg first; "f" with only one byte leaves Byte2 at -1.
    const std::vector<Case> table = {
        {"<t 3 27 1>", Kind::Throttle, {3, 27, 1}},
        {"t 3 -1 0", Kind::Throttle, {3, -1, 0}},
        // Runs of blanks, tabs and line ends separate as one blank does.
        {"<t  3\t27 \r\n1>", Kind::Throttle, {3, 27, 1}},
        {"<t 1 3 27 1>", Kind::ThrottleOld, {1, 3, 27, 1}},
        {"<t 3>", Kind::AskLoco, {3}},
        {"<F 3 2 1>", Kind::Function, {3, 2, 1}},
        {"<f 3 144>", Kind::FunctionGroup, {3, 144, -1}},
        {"<f 3 222 5>", Kind::FunctionGroup, {3, 222, 5}},
        {"<!>", Kind::EmergencyStopAll, {}},
        {"<!P>", Kind::Pause, {}},
        {"<1>", Kind::Power, {1}, ""},
        {"<0 main>", Kind::Power, {0}, "MAIN"},
        {"<1 Join>", Kind::Power, {1}, "JOIN"},
        {"<1 c>", Kind::Power, {1}, "C"},
        {"<s>", Kind::Status, {}},
        {"<#>", Kind::Capacity, {}},
        {"<- 3>", Kind::Forget, {3}},
        {"<->", Kind::ForgetAll, {}},
        {"<=>", Kind::TrackModes, {}},
        {"<R 29>", Kind::ReadCv, {29, 0}},
        {"<R 29 7 8>", Kind::ReadCv, {29, 1, 7, 8}},
        {"<V 29 6>", Kind::VerifyCv, {29, 6}},
        {"<V 29 5 0>", Kind::VerifyBit, {29, 5, 0}},
        {"<W 3 20>", Kind::WriteCv, {3, 20, 0}},
        {"<W 3 20 7 8>", Kind::WriteCv, {3, 20, 1, 7, 8}},
        {"<B 29 5 1>", Kind::WriteBit, {29, 5, 1, 0}},
        {"<B 29 5 1 7 8>", Kind::WriteBit, {29, 5, 1, 1, 7, 8}},
        {"<R>", Kind::ReadAddress, {}},
        {"<W 1234>", Kind::WriteAddress, {1234}},
        {"<R locoid>", Kind::ReadLocoId, {}},
        {"<R CONSIST>", Kind::ReadConsist, {}},
        {"<w 3 3 20>", Kind::WriteCvOnMain, {3, 3, 20}},
        {"<b 3 29 5 1>", Kind::WriteBitOnMain, {3, 29, 5, 1}},
        {"<r 3 29>", Kind::ReadCvOnMain, {3, 29}},
    };
    for (const Case& c : table) {
        const DccExCommandLine parsed = DccExCommandLine::Parse(c.line);
        // ASSERT ends the test at the first wrong kind, because the fields gathered below would
        // belong to another form and compare meaninglessly; later rows then go unchecked.
        ASSERT_EQ(parsed.What, c.kind) << c.line;
        std::vector<int> fields;
        switch (c.kind) {
            case Kind::Throttle:
                fields = {parsed.Cab, parsed.Speed, parsed.Direction};
                break;
            case Kind::ThrottleOld:
                fields = {parsed.Reg, parsed.Cab, parsed.Speed, parsed.Direction};
                break;
            case Kind::AskLoco:
            case Kind::Forget:
                fields = {parsed.Cab};
                break;
            case Kind::Function:
                fields = {parsed.Cab, parsed.Function, parsed.State};
                break;
            case Kind::FunctionGroup:
                fields = {parsed.Cab, parsed.Byte1, parsed.Byte2};
                break;
            case Kind::Power:
                // The On flag becomes 1 or 0 so it fits the int vector; the track word is compared
                // separately after the switch.
                fields = {parsed.On ? 1 : 0};
                break;
            case Kind::ReadCv:
                // The two echo numbers are appended only when Echo is set, so "<R 29>" gives {29,
                // 0} and "<R 29 7 8>" gives {29, 1, 7, 8}.
                fields = {parsed.Cv, parsed.Echo ? 1 : 0};
                if (parsed.Echo) fields.insert(fields.end(), {parsed.Echo1, parsed.Echo2});
                break;
            case Kind::VerifyCv:
                fields = {parsed.Cv, parsed.Value};
                break;
            case Kind::VerifyBit:
                fields = {parsed.Cv, parsed.Bit, parsed.Value};
                break;
            case Kind::WriteCv:
                fields = {parsed.Cv, parsed.Value, parsed.Echo ? 1 : 0};
                if (parsed.Echo) fields.insert(fields.end(), {parsed.Echo1, parsed.Echo2});
                break;
            case Kind::WriteBit:
                fields = {parsed.Cv, parsed.Bit, parsed.Value, parsed.Echo ? 1 : 0};
                if (parsed.Echo) fields.insert(fields.end(), {parsed.Echo1, parsed.Echo2});
                break;
            case Kind::WriteAddress:
                fields = {parsed.Value};
                break;
            case Kind::WriteCvOnMain:
                fields = {parsed.Cab, parsed.Cv, parsed.Value};
                break;
            case Kind::WriteBitOnMain:
                fields = {parsed.Cab, parsed.Cv, parsed.Bit, parsed.Value};
                break;
            case Kind::ReadCvOnMain:
                fields = {parsed.Cab, parsed.Cv};
                break;
            // Forms with no number fields fall here and compare as an empty vector.
            default:
                break;
        }
        EXPECT_EQ(fields, c.fields) << c.line;
        // Track is checked for every row, so every form other than Power must leave it empty.
        EXPECT_EQ(parsed.Track, c.track) << c.line;
    }
}

// Unknown is expected for a line whose command the parser does not take at all ("Z", "m", "=" with
// arguments, "!X"); Malformed for an empty frame or a known command with a wrong count of fields,
// a word or signed "+5" where a number belongs, a number past int range, a track word it does not
// accept, "JOIN" with power off, or extra fields after "s", "R", "W", "B" or "-".
TEST(DccExCommandLine, UnknownAndMalformedAreToldApart) {
    struct Case {
        std::string line;
        Kind kind;
    };
    const std::vector<Case> table = {
        {"<Z 1 2>", Kind::Unknown},
        {"<m 3 10>", Kind::Unknown},
        {"<= A DC>", Kind::Unknown},
        {"<!X>", Kind::Unknown},
        {"<>", Kind::Malformed},
        {"<t>", Kind::Malformed},
        {"<t 3 27>", Kind::Malformed},
        {"<t 3 27 1 2 3>", Kind::Malformed},
        {"<t 3 fast 1>", Kind::Malformed},
        {"<t 3 +5 1>", Kind::Malformed},
        {"<t 3 99999999999 1>", Kind::Malformed},
        {"<F 3 2>", Kind::Malformed},
        {"<1 SIDING>", Kind::Malformed},
        {"<0 JOIN>", Kind::Malformed},
        {"<1 MAIN PROG>", Kind::Malformed},
        {"<s 1>", Kind::Malformed},
        {"<R 1 2>", Kind::Malformed},
        {"<W 1 2 3>", Kind::Malformed},
        {"<B 1 2>", Kind::Malformed},
        {"<- 3 4>", Kind::Malformed},
    };
    for (const Case& c : table) EXPECT_EQ(DccExCommandLine::Parse(c.line).What, c.kind) << c.line;
}

}  // namespace
