// SPDX-License-Identifier: GPL-3.0-or-later
// Windows files (code page 1252, CR LF) and UTF-8 files are read correctly and written back in
// their own encoding and line ends, byte for byte where nothing changed.
#include <gtest/gtest.h>

#include "profile.h"
#include "profiletext.h"
#include "tempfolder.h"

namespace {

// "Märklin Glückszug" and other texts as the program holds them (UTF-8).
constexpr const char* kMaerklin = "Märklin Glückszug";
constexpr const char* kBaer = "Bär";

TEST(ProfileTextTest, EveryCodePage1252ByteSurvivesTheWayThroughUtf8) {
    for (int b = 0; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string text = Cp1252ToUtf8(byte);
        EXPECT_TRUE(IsValidUtf8(text)) << b;
        EXPECT_EQ(Utf8ToCp1252(text), byte) << b;
    }
    EXPECT_EQ(Cp1252ToUtf8("\x80\x84\x93\x94\x9F\xE4\xDF"), "€„“”Ÿäß");
}

TEST(ProfileTextTest, WhatCodePage1252CannotHoldBecomesAQuestionMark) {
    struct Case {
        const char* utf8;
        const char* cp1252;
    };
    const Case cases[] = {
        {"Łódź",
         "?\xF3"
         "d?"},             // Łódź: Ł and ź are not in it
        {"€ 5", "\x80 5"},  // the euro sign is
        {"🚂", "?"},         // a four-byte character is one '?'
        {"a\xFF"
         "b",
         "a?b"},            // a byte that is not UTF-8
        {"\xC2\x85", "?"},  // a C1 control 1252 gives a glyph
    };
    for (const Case& c : cases) EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252) << c.utf8;
}

TEST(ProfileTextTest, OnlyWellFormedUtf8CountsAsUtf8) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"ä", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xE4", false},
        {"\xC3", false},
        {"\xC0\x80", false},
        {"\xED\xA0\x80", false},
        {"\xF4\x90\x80\x80", false},
        {"\xE2\x82", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

class ProfileEncodingTest : public ::testing::Test {
protected:
    TempFolder folder_;
    std::string path_ = folder_.File("Movena.ini");
    Profile profile_{path_};
};

TEST_F(ProfileEncodingTest, WindowsFileReadsUmlautsAndIsWrittenBackInItsOwnBytes) {
    const std::string original =
        "[System]\r\n"
        "CommNr=2\r\n"
        "\r\n"
        "; Lokomotiven \xA7 1\r\n"
        "[LocDef_01]\r\n"
        "Name=M\xE4rklin Gl\xFC"
        "ckszug\r\n"
        "Bitmap=m\xE4rklin\r\n"
        "SpeedStep_0=0\r\n";
    WriteBytes(path_, original);
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Name", ""), kMaerklin);
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Bitmap", ""), "märklin");

    // Writing what is there already leaves every byte as it was.
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Name", kMaerklin));
    EXPECT_EQ(ReadBytes(path_), original);

    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Bitmap", kBaer));
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_02", "Name", "€-Lok Ł"));
    std::string expected = original;
    expected.replace(expected.find("Bitmap=m\xE4rklin"), 14, "Bitmap=B\xE4r");
    expected += "\r\n[LocDef_02]\r\nName=\x80-Lok ?\r\n";
    EXPECT_EQ(ReadBytes(path_), expected);
}

// Each case: the file before, a string written to section S, key K, and the file after.
struct RoundTrip {
    const char* name;
    std::string before;
    const char* value;
    std::string after;
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.name; }

class ProfileRoundTripTest : public ProfileEncodingTest,
                             public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ProfileRoundTripTest, KeepsEncodingAndLineEnds) {
    const RoundTrip& c = GetParam();
    WriteBytes(path_, c.before);
    EXPECT_TRUE(profile_.WriteProfileString("S", "K", c.value));
    EXPECT_EQ(ReadBytes(path_), c.after);
    EXPECT_EQ(profile_.GetProfileString("S", "K", "?"), c.value);
}

const RoundTrip kRoundTrips[] = {
    {"Utf8WithoutMark", "[S]\nA=ü\n", kBaer, "[S]\nA=ü\nK=Bär\n"},
    {"Utf8WithMark", "\xEF\xBB\xBF[S]\r\nA=1\r\n", kBaer, "\xEF\xBB\xBF[S]\r\nA=1\r\nK=Bär\r\n"},
    {"Utf8WithCrLf", "[S]\r\nA=ü\r\n", kBaer, "[S]\r\nA=ü\r\nK=Bär\r\n"},
    {"Cp1252WithLf", "[S]\nA=\xFC\n", kBaer, "[S]\nA=\xFC\nK=B\xE4r\n"},
    // Plain ASCII: CR LF marks a file from Windows, so it stays readable there.
    {"AsciiWithCrLf", "[S]\r\nA=1\r\n", kBaer, "[S]\r\nA=1\r\nK=B\xE4r\r\n"},
    {"AsciiWithLf", "[S]\nA=1\n", kBaer, "[S]\nA=1\nK=Bär\n"},
    {"NoEndOnLastLine", "[S]\r\nA=1", "2", "[S]\r\nA=1\r\nK=2\r\n"},
    {"LastLineStopsOnCr", "[S]\r\nA=1\r", "2", "[S]\r\nA=1\r\nK=2\r\n"},
    {"OnlyAMark", "\xEF\xBB\xBF", kBaer, "\xEF\xBB\xBF[S]\nK=Bär\n"},
    {"EmptyFile", "", kBaer, "[S]\nK=Bär\n"},
};

INSTANTIATE_TEST_SUITE_P(Files, ProfileRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(ProfileEncodingTest, NewFileIsUtf8WithLfEnds) {
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Name", kMaerklin));
    EXPECT_EQ(ReadBytes(path_), std::string("[LocDef_01]\nName=") + kMaerklin + "\n");
}

TEST_F(ProfileEncodingTest, Utf8FileWithAStrayCodePage1252LineReadsBoth) {
    WriteBytes(path_,
               "[S]\nA=Grüße\nB=Gr\xFC\xDF"
               "e\n");
    EXPECT_EQ(profile_.GetProfileString("S", "A", ""), "Grüße");
    EXPECT_EQ(profile_.GetProfileString("S", "B", ""), "Grüße");
    EXPECT_TRUE(profile_.WriteProfileString("S", "B", kBaer));
    EXPECT_EQ(ReadBytes(path_), "[S]\nA=Grüße\nB=Bär\n");
}

}  // namespace
