// SPDX-License-Identifier: GPL-3.0-or-later
#include "simoptions.h"

#include <gtest/gtest.h>

#include "controlcommand.h"
#include "trafficrecord.h"

namespace {

TEST(SimOptionsTest, TakesEveryOption) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimOptions(
        {"--link",  "/tmp/station", "--log=/tmp/log", "--gap-check",  "--version-byte", "0x10",
         "--show",  "--no-answer",  "--answer-byte",  "63",           "--delay",        "250",
         "--stray", "300",          "--control",      "/tmp/ctl",     "--cv",           "1=42",
         "--cv",    "0x3FF=0xFF",   "--device",       "/dev/ttyUSB0", "--replug",       "1500"},
        options, error))
        << error;
    EXPECT_EQ(options.LinkPath, "/tmp/station");
    EXPECT_EQ(options.LogPath, "/tmp/log");
    EXPECT_EQ(options.ControlPath, "/tmp/ctl");
    EXPECT_EQ(options.DevicePath, "/dev/ttyUSB0");
    EXPECT_TRUE(options.GapCheck);
    EXPECT_TRUE(options.Show);
    EXPECT_TRUE(options.NoAnswer);
    EXPECT_FALSE(options.Help);
    EXPECT_EQ(options.VersionByte, 0x10);
    EXPECT_EQ(options.AnswerByte, std::optional<uint8_t>(63));
    EXPECT_EQ(options.DelayMs, 250);
    EXPECT_EQ(options.StrayBytes, 300);
    EXPECT_EQ(options.ReplugMs, 1500);
    const std::vector<std::pair<int, uint8_t>> cvs = {{1, 42}, {1023, 255}};
    EXPECT_EQ(options.CvPresets, cvs);
}

TEST(SimOptionsTest, RejectsBadArgumentsWithAMessageNamingThem) {
    const std::vector<std::vector<std::string>> bad = {
        {"--version-byte", "256"},
        {"--version-byte", "0x"},
        {"--answer-byte", "12a"},
        {"--delay", "-1"},
        {"--delay", "60001"},
        {"--stray", "many"},
        {"--replug", "0"},
        {"--replug", "60001"},
        {"--cv", "0=1"},
        {"--cv", "1025=1"},
        {"--cv", "1=256"},
        {"--cv", "29"},
        {"--log"},
        {"--link", ""},
        {"--frobnicate"},
        {"--show=yes"},
    };
    for (const auto& args : bad) {
        SimOptions options;
        std::string error;
        EXPECT_FALSE(ParseSimOptions(args, options, error)) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
}

TEST(SimOptionsTest, ReadsNumbersAsDecimalOrHex) {
    EXPECT_EQ(ParseSimNumber("0x12", 0, 255), 0x12);
    EXPECT_EQ(ParseSimNumber("0XfF", 0, 255), 255);
    EXPECT_EQ(ParseSimNumber("18", 0, 255), 18);
    EXPECT_EQ(ParseSimNumber("010", 0, 255), 10);  // not octal
    EXPECT_EQ(ParseSimNumber("", 0, 255), std::nullopt);
    EXPECT_EQ(ParseSimNumber(" 1", 0, 255), std::nullopt);
    EXPECT_EQ(ParseSimNumber("99999999999999999999", 0, 255), std::nullopt);
}

TEST(SimOptionsTest, HelpNamesEveryOptionAndCommand) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(ParseSimOptions({"-h"}, options, error));
    EXPECT_TRUE(options.Help);
    const std::string help = SimHelpText();
    for (const char* word :
         {"--link", "--device", "--log", "--gap-check", "--version-byte", "--show", "--cv",
          "--no-answer", "--answer-byte", "--delay", "--stray", "--control", "mute", "answer X",
          "normal", "vanish", "quit", "GAP<10ms"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(ControlCommandTest, ParsesEveryCommand) {
    using Kind = ControlCommand::Kind;
    struct Case {
        const char* line;
        Kind what;
        int value;
        int cv;
    };
    const Case cases[] = {
        {"mute", Kind::Mute, 0, 0},
        {"  normal\r\n", Kind::Normal, 0, 0},
        {"answer 0x3F", Kind::Answer, 0x3F, 0},
        {"answer\t33", Kind::Answer, 33, 0},
        {"stray 300", Kind::Stray, 300, 0},
        {"delay 25", Kind::Delay, 25, 0},
        {"cv 29=38", Kind::SetCv, 38, 29},
        {"vanish", Kind::Vanish, 0, 0},
        {"quit", Kind::Quit, 0, 0},
    };
    for (const Case& c : cases) {
        std::string error;
        const auto command = ControlCommand::Parse(c.line, error);
        ASSERT_TRUE(command.has_value()) << c.line << ": " << error;
        EXPECT_EQ(command->What, c.what) << c.line;
        EXPECT_EQ(command->Value, c.value) << c.line;
        EXPECT_EQ(command->Cv, c.cv) << c.line;
    }
}

TEST(ControlCommandTest, IgnoresBlankLinesAndExplainsBadOnes) {
    std::string error;
    EXPECT_FALSE(ControlCommand::Parse("  \r\n", error).has_value());
    EXPECT_TRUE(error.empty());
    for (const char* line :
         {"mute now", "answer", "answer 256", "stray -1", "delay soon", "cv 1", "explode"}) {
        EXPECT_FALSE(ControlCommand::Parse(line, error).has_value()) << line;
        EXPECT_FALSE(error.empty()) << line;
    }
}

TEST(TrafficRecordTest, FormatsOneByteALine) {
    using Way = TrafficRecord::Direction;
    EXPECT_EQ((TrafficRecord{1'523'041, Way::Received, 0xFF, false}.Format()), "1523.041 RX FF");
    EXPECT_EQ((TrafficRecord{0, Way::Sent, '!', false}.Format()), "0.000 TX 21");
    EXPECT_EQ((TrafficRecord{9'999, Way::Received, 0x03, true}.Format()), "9.999 RX 03 GAP<10ms");
}

}  // namespace
