// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexframereader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Kind = DccExFrame::Kind;
using Frames = std::vector<DccExFrame>;

DccExFrame Reply(std::string text) { return {Kind::Reply, std::move(text), 0}; }
DccExFrame Diagnostic(std::string text) { return {Kind::Diagnostic, std::move(text), 0}; }
DccExFrame Stray(std::string text) { return {Kind::Stray, std::move(text), 0}; }

// A start-up as a station of the newest line prints it, with boot chatter before it.
const std::string StartUp =
    "AT+RST\r\nready\r\n"
    "<* License GPLv3 *>\n"
    "<* PARSING:t 3 50 1>\n   and more *>\n"
    "<iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim>\n"
    "<p0 A>\n<p0 B>\n<p0>\n"
    "<m \"a > b <c\">\n";

const Frames StartUpFrames = {
    Stray("AT+RST"),
    Stray("ready"),
    Diagnostic("License GPLv3"),
    Diagnostic("PARSING:t 3 50 1>\n   and more"),
    Reply("iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim"),
    Reply("p0 A"),
    Reply("p0 B"),
    Reply("p0"),
    Reply("m \"a > b <c\""),
};

TEST(DccExFrameReader, ReadsTheSameFramesWhateverTheChunks) {
    for (size_t chunk : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{64}, StartUp.size()}) {
        DccExFrameReader reader;
        Frames frames;
        for (size_t at = 0; at < StartUp.size(); at += chunk) {
            reader.Feed(std::string_view(StartUp).substr(at, chunk), frames);
        }
        EXPECT_EQ(frames, StartUpFrames) << "chunk " << chunk;
        EXPECT_EQ(reader.Pending(), 0U);
    }
}

TEST(DccExFrameReader, FrameEdgeCases) {
    struct Case {
        std::string input;
        Frames frames;
    };
    const std::vector<Case> table = {
        // No line ends at all, several frames in one piece.
        {"<p1><l 3 0 179 0><X>", {Reply("p1"), Reply("l 3 0 179 0"), Reply("X")}},
        // Stray text before a frame on the same line, text after a frame.
        {"PPA1<p1>\nPPA1\n", {Stray("PPA1"), Reply("p1"), Stray("PPA1")}},
        // Empty frame and a frame of blanks reach the decoder, which says what they are.
        {"<><  >", {Reply(""), Reply("  ")}},
        // "<*>" does not end the diagnostic it opens.
        {"<*> still *>", {Diagnostic("> still")}},
        // A frame that lost its end gives way to the next one.
        {"<l 3 0 1<p1>", {{Kind::Dropped, "<l 3 0 1", 8}, Reply("p1")}},
        // Quotes hold ">" and "<"; the frame ends at the first ">" after them.
        {"<jR 1 \"x<y>z\">", {Reply("jR 1 \"x<y>z\"")}},
        // CR and blanks alone are no stray text.
        {"\r\n \t\r\n<X>\r\n", {Reply("X")}},
    };
    for (const Case& c : table) {
        DccExFrameReader reader;
        EXPECT_EQ(reader.Feed(c.input), c.frames) << c.input;
    }
}

TEST(DccExFrameReader, OverlongInputIsCountedNotKept) {
    struct Case {
        std::string input;
        size_t dropped;
        std::string preview;
        Frames after;
    };
    const std::string reply(1000, 'a');
    const std::string diagnostic(5000, 'd');
    const std::string stray(3000, 's');
    const std::vector<Case> table = {
        // A reply over the limit, then the next frame is read as usual.
        {"<" + reply + "><X>", reply.size() + 2, std::string(32, 'a'), {Reply("X")}},
        // A reply whose quote never closes is bounded as well.
        {"<m \"" + reply + "\n<X>", reply.size() + 4, "m \"" + std::string(29, 'a'), {Reply("X")}},
        {"<*" + diagnostic + "*><X>", diagnostic.size() + 4, std::string(32, 'd'), {Reply("X")}},
        // A diagnostic that lost its end stops at a frame at the start of a line.
        {"<*" + diagnostic + "\n<X>", diagnostic.size() + 3, std::string(32, 'd'), {Reply("X")}},
        {stray + "\n<X>", stray.size(), std::string(32, 's'), {Reply("X")}},
    };
    for (const Case& c : table) {
        DccExFrameReader reader;
        Frames frames;
        for (char byte : c.input) {
            reader.Feed(std::string_view(&byte, 1), frames);
            ASSERT_LE(reader.Pending(), DccExFrameReader::MaxDiagnosticBytes + 1);
        }
        ASSERT_EQ(frames.size(), 1 + c.after.size()) << c.input.substr(0, 10);
        EXPECT_EQ(frames[0].What, Kind::Dropped);
        EXPECT_EQ(frames[0].DroppedBytes, c.dropped) << c.input.substr(0, 10);
        EXPECT_EQ(frames[0].Text, c.preview);
        EXPECT_EQ(Frames(frames.begin() + 1, frames.end()), c.after);
    }
}

TEST(DccExFrameReader, FramesJustWithinTheLimitsAreKept) {
    DccExFrameReader reader;
    const std::string reply(DccExFrameReader::MaxReplyBytes, 'a');
    const std::string diagnostic(DccExFrameReader::MaxDiagnosticBytes - 2, 'd');
    const std::string stray(DccExFrameReader::MaxStrayBytes, 's');
    EXPECT_EQ(reader.Feed("<" + reply + ">" + "<*" + diagnostic + "*>" + stray + "\n"),
              (Frames{Reply(reply), Diagnostic(diagnostic), Stray(stray)}));
}

TEST(DccExFrameReader, ResetForgetsAPartialFrame) {
    DccExFrameReader reader;
    EXPECT_TRUE(reader.Feed("<l 3 0 17").empty());
    reader.Reset();
    EXPECT_EQ(reader.Feed("9 0><p1>"), (Frames{Stray("9 0>"), Reply("p1")}));
}

}  // namespace
