// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexstationevent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = DccExStationEvent::Kind;

TEST(DccExStationEvent, LocoBroadcastsOfEveryVersion) {
    struct Case {
        std::string line;
        int cab, speed, direction;
        bool emergency;
        uint32_t functions;
        int reg;
    };
    const std::vector<Case> table = {
        {"<l 3 0 179 0>", 3, 50, 1, false, 0, 0},  // 5.6: reg always 0
        {"<l 3 7 179 0>", 3, 50, 1, false, 0, 7},  // 5.4: the slot
        {"<l 3 0 150 1>", 3, 21, 1, false, 1, 0},  // light on
        {"<l 3 0 128 0>", 3, 0, 1, false, 0, 0},   // stop forward
        {"<l 3 0 0 0>", 3, 0, 0, false, 0, 0},     // stop reverse
        {"<l 3 0 129 0>", 3, 0, 1, true, 0, 0},    // emergency stop forward
        {"<l 3 0 1 0>", 3, 0, 0, true, 0, 0},      // emergency stop reverse
        {"<l 3 0 2 0>", 3, 1, 0, false, 0, 0},     // slowest step reverse
        {"<l 3 0 255 0>", 3, 126, 1, false, 0, 0},
        {"<l 3 0 127 0>", 3, 126, 0, false, 0, 0},
        {"<l 1234 0 130 5>", 1234, 1, 1, false, 5, 0},
        {"<l 7 -1 128 0>", 7, 0, 1, false, 0, -1},  // unknown to the station
        // F31 on makes the map negative; F29-F31 are kept apart from F0-F28.
        {"<l 3 0 128 -2147483647>", 3, 0, 1, false, 1, 0},
        {"<l 3 0 128 -1>", 3, 0, 1, false, 0x1FFFFFFF, 0},
        // An unsigned print of the same map is taken as well.
        {"<l 3 0 128 4294967295>", 3, 0, 1, false, 0x1FFFFFFF, 0},
        // Blanks doubled, a field added by a later version.
        {"<l  3 0  179 0 9>", 3, 50, 1, false, 0, 0},
    };
    for (const Case& c : table) {
        const DccExStationEvent event = DccExStationEvent::DecodeReply(c.line);
        ASSERT_EQ(event.What, Kind::Loco) << c.line;
        EXPECT_EQ(event.Cab, c.cab) << c.line;
        EXPECT_EQ(event.Speed, c.speed) << c.line;
        EXPECT_EQ(event.Direction, c.direction) << c.line;
        EXPECT_EQ(event.EmergencyStopped, c.emergency) << c.line;
        EXPECT_EQ(event.Functions, c.functions) << c.line;
        EXPECT_EQ(event.Reg, c.reg) << c.line;
    }
    EXPECT_EQ(DccExStationEvent::DecodeReply("<l 3 0 128 -1>").AllFunctions, 0xFFFFFFFFU);
    EXPECT_TRUE(DccExStationEvent::DecodeReply("<l 7 -1 128 0>").UnknownToStation());
    EXPECT_FALSE(DccExStationEvent::DecodeReply("<l 7 3 128 0>").UnknownToStation());
}

TEST(DccExStationEvent, BannersOfEveryForm) {
    struct Case {
        std::string line;
        std::string version, board, driver, build;
        int major, minor, patch;
    };
    const std::vector<Case> table = {
        {"<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-master-202605011818Z>", "5.6.0", "MEGA",
         "STANDARD_MOTOR_SHIELD", "master-202605011818Z", 5, 6, 0},
        // The reference pages' form, with the build as a part of its own.
        {"<iDCCEX V-4.2.3 rc1 / UNO / No shield at all / G-3bddf4d>", "4.2.3 rc1", "UNO",
         "No shield at all", "3bddf4d", 4, 2, 3},
        {"<iDCC-EX V-5.4.22 / ESP32 / EX8874 G-abc>", "5.4.22", "ESP32", "EX8874", "abc", 5, 4, 22},
        // Parts missing: what is there is kept.
        {"<iDCC-EX V-5.0.0>", "5.0.0", "", "", "", 5, 0, 0},
        {"<iDCC-EX>", "", "", "", "", -1, -1, -1},
    };
    for (const Case& c : table) {
        const DccExStationEvent event = DccExStationEvent::DecodeReply(c.line);
        ASSERT_EQ(event.What, Kind::Banner) << c.line;
        EXPECT_EQ(event.VersionText, c.version) << c.line;
        EXPECT_EQ(event.Board, c.board) << c.line;
        EXPECT_EQ(event.Driver, c.driver) << c.line;
        EXPECT_EQ(event.Build, c.build) << c.line;
        EXPECT_EQ(event.Version.Major, c.major) << c.line;
        EXPECT_EQ(event.Version.Minor, c.minor) << c.line;
        EXPECT_EQ(event.Version.Patch, c.patch) << c.line;
    }
    EXPECT_EQ(DccExStationEvent::DecodeReply("<iDCC++ BASE STATION FOR ARDUINO MEGA / "
                                             "ARDUINO MOTOR SHIELD: V-1.2.1+ / Nov 3 2016>")
                  .What,
              Kind::ClassicBanner);
    EXPECT_TRUE(DccExVersion::Parse("5.6.0").AtLeast(5, 5, 46));
    EXPECT_FALSE(DccExVersion::Parse("5.4.22").AtLeast(5, 5, 46));
    EXPECT_FALSE(DccExVersion::Parse("").AtLeast(0, 0, 0));
}

TEST(DccExStationEvent, PowerAndStationLines) {
    struct Case {
        std::string line;
        Kind kind;
        bool on = false;
        std::string track = "";
        int number = 0;  // Count or Cab
    };
    const std::vector<Case> table = {
        {"<p0>", Kind::Power, false},
        {"<p1>", Kind::Power, true},
        {"<p1 MAIN>", Kind::Power, true, "MAIN"},
        {"<p1 PROG>", Kind::Power, true, "PROG"},
        {"<p1  JOIN>", Kind::Power, true, "JOIN"},  // two blanks, as 5.2 to 5.4.1 print it
        {"<p0 A>", Kind::Power, false, "A"},
        {"<p1 B>", Kind::Power, true, "B"},
        {"<X>", Kind::Error},
        {"<# 50>", Kind::Capacity, false, "", 50},
        {"<- 3>", Kind::Forgotten, false, "", 3},
        {"<!PAUSED>", Kind::Paused},
        {"<!RESUMED>", Kind::Resumed},
        // Lines this program does not use are no error.
        {"<H 1 0>", Kind::Ignored},
        {"<Q 5>", Kind::Ignored},
        {"<T 1 50 1>", Kind::Ignored},
        {"<m \"hello\">", Kind::Ignored},
        {"<jC 1234>", Kind::Ignored},
        {"<Z 1 2>", Kind::Ignored},
        {"<!Q>", Kind::Ignored},
        // An empty frame, and known opcodes of the wrong shape.
        {"", Kind::Malformed},
        {"<p2>", Kind::Malformed},
        {"<p1 SIDING>", Kind::Malformed},
        {"<p1 A B>", Kind::Malformed},
        {"<l 3 0 179>", Kind::Malformed},
        {"<l 0 0 179 0>", Kind::Malformed},
        {"<l 10240 0 179 0>", Kind::Malformed},
        {"<l 3 0 256 0>", Kind::Malformed},
        {"<l 3 0 179 4294967296>", Kind::Malformed},
        {"<l x 0 179 0>", Kind::Malformed},
        {"<X 1>", Kind::Malformed},
        {"<# many>", Kind::Malformed},
        {"<->", Kind::Malformed},
        {"<= 1 MAIN>", Kind::Malformed},
    };
    for (const Case& c : table) {
        const DccExStationEvent event = DccExStationEvent::DecodeReply(c.line);
        ASSERT_EQ(event.What, c.kind) << c.line;
        if (c.kind == Kind::Malformed) continue;
        EXPECT_EQ(event.On, c.on) << c.line;
        EXPECT_EQ(event.Track, c.track) << c.line;
        EXPECT_EQ(c.kind == Kind::Capacity ? event.Count : event.Cab, c.number) << c.line;
    }
    const DccExStationEvent mode = DccExStationEvent::DecodeReply("<= B prog>");
    EXPECT_EQ(mode.What, Kind::TrackMode);
    EXPECT_EQ(mode.Track, "B");
    EXPECT_EQ(mode.Mode, "PROG");
}

TEST(DccExStationEvent, EveryProgrammingReplyForm) {
    struct Case {
        std::string line;
        Kind kind;
        int cv, bit, result;
        bool failure;
        bool echo = false;
    };
    const std::vector<Case> table = {
        {"<v 29 6>", Kind::CvValue, 29, -1, 6, false},
        {"<v 29 -1>", Kind::CvValue, 29, -1, -1, true},
        {"<v 29 5 1>", Kind::CvBitValue, 29, 5, 1, false},
        {"<v 29 5 -1>", Kind::CvBitValue, 29, 5, -1, true},
        {"<r 3 20>", Kind::CvValue, 3, -1, 20, false},  // written (or read, in some pages)
        {"<r 3 -1>", Kind::CvValue, 3, -1, -1, true},
        {"<w 3 20>", Kind::CvValue, 3, -1, 20, false},  // written, as the summary prints it
        {"<r0|0|29 5 1>", Kind::CvBitValue, 29, 5, 1, false, true},
        {"<r0|0|29 5 -1>", Kind::CvBitValue, 29, 5, -1, true, true},
        {"<r7|8|29 6>", Kind::CvValue, 29, -1, 6, false, true},
        {"<r7|8|29 -1>", Kind::CvValue, 29, -1, -1, true, true},
        {"<r 1234>", Kind::Address, 0, -1, 1234, false},
        {"<r -1>", Kind::Address, 0, -1, -1, true},
        {"<r -3>", Kind::Address, 0, -1, -3, true},
        {"<r LONG 100 UNSUPPORTED>", Kind::LongAddressUnsupported, 0, -1, 100, false},
        {"<w 1234>", Kind::AddressWritten, 0, -1, 1234, false},
        {"<w -1>", Kind::AddressWritten, 0, -1, -1, true},
        {"<r LOCOID 3>", Kind::LocoId, 0, -1, 3, false},
        {"<r CONSIST 0>", Kind::Consist, 0, -1, 0, false},
        {"<r 3 29 6 >", Kind::CvOnMain, 29, -1, 6, false},
    };
    for (const Case& c : table) {
        const DccExStationEvent event = DccExStationEvent::DecodeReply(c.line);
        ASSERT_EQ(event.What, c.kind) << c.line;
        EXPECT_TRUE(event.IsProgrammingResult()) << c.line;
        EXPECT_EQ(event.Cv, c.cv) << c.line;
        EXPECT_EQ(event.Bit, c.bit) << c.line;
        EXPECT_EQ(event.Result(), c.result) << c.line;
        EXPECT_EQ(event.IsFailure(), c.failure) << c.line;
        EXPECT_EQ(event.Echo, c.echo) << c.line;
    }
    const DccExStationEvent old = DccExStationEvent::DecodeReply("<r7|8|29 6>");
    EXPECT_EQ(old.Echo1, 7);
    EXPECT_EQ(old.Echo2, 8);

    for (const char* line :
         {"<v 29>", "<v 29 256>", "<v 29 8 1>", "<v 29 5 2>", "<r>", "<r 1|2 6>", "<r1|2|3|4 6>",
          "<rx|2|29 6>", "<r LONG x UNSUPPORTED>", "<r 1 2 3 4>", "<w 1 2 3>", "<r 20000>"}) {
        EXPECT_EQ(DccExStationEvent::DecodeReply(line).What, Kind::Malformed) << line;
    }
}

TEST(DccExStationEvent, FramesOutsideRepliesKeepTheirText) {
    using FrameKind = DccExFrame::Kind;
    EXPECT_EQ(DccExStationEvent::Decode({FrameKind::Diagnostic, "License", 0}).What,
              Kind::Diagnostic);
    EXPECT_EQ(DccExStationEvent::Decode({FrameKind::Stray, "AT+RST", 0}).Text, "AT+RST");
    const DccExStationEvent dropped = DccExStationEvent::Decode({FrameKind::Dropped, "<xx", 300});
    EXPECT_EQ(dropped.What, Kind::Dropped);
    EXPECT_EQ(dropped.DroppedBytes, 300U);
    EXPECT_EQ(DccExStationEvent::Decode({FrameKind::Reply, "p1", 0}).What, Kind::Power);
}

}  // namespace
