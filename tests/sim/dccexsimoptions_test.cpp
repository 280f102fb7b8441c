// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimoptions.h"

#include <gtest/gtest.h>

#include "dccexsimcontrol.h"

namespace {

// Covers both the "--log=value" form and the option followed by a separate value.
TEST(DccExSimOptions, TakesEveryOption) {
    DccExSimOptions options;
    std::string error;
    ASSERT_TRUE(ParseDccExSimOptions({"--link",
                                      "/tmp/station",
                                      "--log=/tmp/log",
                                      "--control",
                                      "/tmp/ctl",
                                      "--replug",
                                      "300",
                                      "--reset-delay",
                                      "200",
                                      "--no-reset",
                                      "--firmware",
                                      "5.4.22",
                                      "--prog-time",
                                      "10",
                                      "--capacity",
                                      "8",
                                      "--mute-decoder",
                                      "--no-prog-track",
                                      "--cv",
                                      "1=42",
                                      "--device",
                                      "/dev/ttyACM0"},
                                     options, error))
        << error;
    EXPECT_EQ(options.LinkPath, "/tmp/station");
    EXPECT_EQ(options.LogPath, "/tmp/log");
    EXPECT_EQ(options.ControlPath, "/tmp/ctl");
    EXPECT_EQ(options.DevicePath, "/dev/ttyACM0");
    EXPECT_EQ(options.ReplugMs, 300);
    // --reset-delay is stored as BootMs.
    EXPECT_EQ(options.BootMs, 200);
    EXPECT_TRUE(options.NoReset);
    EXPECT_EQ(options.Firmware, "5.4.22");
    EXPECT_EQ(options.ProgTimePercent, 10);
    EXPECT_EQ(options.Capacity, 8);
    EXPECT_TRUE(options.MuteDecoder);
    EXPECT_TRUE(options.NoProgTrack);
    // "--cv 1=42" becomes one (CV, value) pair.
    EXPECT_EQ(options.CvPresets, (std::vector<std::pair<int, uint8_t>>{{1, 42}}));

    DccExSimOptions longBoot;
    ASSERT_TRUE(ParseDccExSimOptions({"--long-boot"}, longBoot, error));
    // --long-boot on its own sets the boot time to DccExLongBootMs.
    EXPECT_EQ(longBoot.BootMs, DccExLongBootMs);
    DccExSimOptions shortLongBoot;
    ASSERT_TRUE(
        ParseDccExSimOptions({"--reset-delay", "300", "--long-boot"}, shortLongBoot, error));
    EXPECT_EQ(shortLongBoot.BootMs, 300);
}

TEST(DccExSimOptions, RejectsBadArgumentsNamingThem) {
    const std::vector<std::vector<std::string>> bad = {
        {"--reset-delay", "-1"},
        {"--reset-delay", "60001"},
        {"--firmware", "five"},
        {"--firmware", "5"},
        {"--prog-time", "0"},
        {"--capacity", "0"},
        {"--cv", "0=1"},
        {"--replug", "0"},
        {"--version-byte", "0x10"},
        {"--log"},
        {"--no-reset=yes"},
    };
    for (const auto& args : bad) {
        DccExSimOptions options;
        std::string error;
        EXPECT_FALSE(ParseDccExSimOptions(args, options, error)) << args[0];
        // The error must name the option. For "--no-reset=yes" only "--no-reset" is searched,
        // since the text is cut at '='; with no '=' the whole argument is used.
        EXPECT_NE(error.find(args[0].substr(0, args[0].find('='))), std::string::npos) << error;
    }
}

TEST(DccExSimControl, ParsesEveryCommand) {
    using Kind = DccExSimControl::Kind;
    std::string error;
    const auto drive = DccExSimControl::Parse("drive 3 -1 0", error);
    ASSERT_TRUE(drive) << error;
    EXPECT_EQ(drive->What, Kind::Drive);
    EXPECT_EQ(drive->Cab, 3);
    EXPECT_EQ(drive->Speed, -1);
    EXPECT_EQ(drive->Direction, 0);
    const auto function = DccExSimControl::Parse("function 3 28 1", error);
    ASSERT_TRUE(function);
    EXPECT_EQ(function->Function, 28);
    EXPECT_TRUE(function->On);
    // Spaces at the ends are trimmed, while spaces inside the text are kept.
    const auto line = DccExSimControl::Parse("  line <!PAUSED>  with text ", error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->Text, "<!PAUSED>  with text");
    const auto cv = DccExSimControl::Parse("cv 29=38", error);
    ASSERT_TRUE(cv);
    EXPECT_EQ(cv->Cv, 29);
    EXPECT_EQ(cv->Value, 38);
    for (const auto& [text, kind] :
         std::vector<std::pair<std::string, Kind>>{{"power on", Kind::Power},
                                                   {"diagnostic hi there", Kind::Diagnostic},
                                                   {"pause", Kind::Pause},
                                                   {"resume", Kind::Resume},
                                                   {"reboot", Kind::Reboot},
                                                   {"mute-decoder", Kind::MuteDecoder},
                                                   {"unmute-decoder", Kind::UnmuteDecoder},
                                                   {"vanish", Kind::Vanish},
                                                   {"quit", Kind::Quit}}) {
        const auto parsed = DccExSimControl::Parse(text, error);
        ASSERT_TRUE(parsed) << text << ": " << error;
        EXPECT_EQ(parsed->What, kind) << text;
    }
    // An empty line is not a command, and it produces no error text either.
    EXPECT_FALSE(DccExSimControl::Parse("", error));
    EXPECT_TRUE(error.empty());
    // Speed 127, a missing direction, cab 0, function 69, a bad power word, extra words after
    // reboot, a line with no text, a cv with no value and an unknown verb are all rejected with a
    // message.
    for (const char* badLine : {"drive 3 127 1", "drive 3 5", "drive 0 5 1", "function 3 69 1",
                                "power maybe", "reboot now", "line", "cv 29", "explode"}) {
        EXPECT_FALSE(DccExSimControl::Parse(badLine, error)) << badLine;
        EXPECT_FALSE(error.empty()) << badLine;
    }
}

}  // namespace
