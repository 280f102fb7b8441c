// SPDX-License-Identifier: GPL-3.0-or-later
// How the profile reads and writes: names without case, integer reads, defaults, deletion,
// write-through and where new lines go.
#include "profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "tempfolder.h"

namespace {

class ProfileTest : public ::testing::Test {
protected:
    TempFolder folder_;
    std::string path_ = folder_.File("Movena.ini");
    Profile profile_{path_};
};

TEST_F(ProfileTest, MissingFileReadsDefaultsAndOnlyTheFirstWriteCreatesIt) {
    EXPECT_EQ(profile_.GetProfileInt("System", "CommNr", 1), 1);
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Name", "leer"), "leer");
    // Deleting what is not there changes nothing, so it creates nothing either.
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Name", nullptr));
    EXPECT_TRUE(profile_.WriteProfileString("Recent File List", nullptr, nullptr));
    EXPECT_EQ(ReadBytes(path_), "<missing>");

    EXPECT_TRUE(profile_.WriteProfileInt("LastSelection", "Loc1", 255));
    EXPECT_EQ(ReadBytes(path_), "[LastSelection]\nLoc1=255\n");
    EXPECT_EQ(profile_.GetProfileInt("LastSelection", "Loc1", 1), 255);
    EXPECT_FALSE(profile_.TakeWriteFailure());
}

TEST_F(ProfileTest, NamesCompareWithoutCaseAndKeepTheFilesSpelling) {
    WriteBytes(path_, "[System]\nCommNr=3\n[Änderung]\nGröße=1\n");
    EXPECT_EQ(profile_.GetProfileInt("SYSTEM", "commnr", 1), 3);
    EXPECT_EQ(profile_.GetProfileInt("äNDERUNG", "GRÖßE", 0), 1);

    EXPECT_TRUE(profile_.WriteProfileInt("system", "COMMNR", 4));
    EXPECT_TRUE(profile_.WriteProfileString("änderung", nullptr, nullptr));
    EXPECT_EQ(ReadBytes(path_), "[System]\nCommNr=4\n");
}

TEST_F(ProfileTest, IntegerReadTakesSignAndLeadingDigits) {
    struct Case {
        const char* value;
        int expected;
    };
    const Case cases[] = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"  8  ", 8},
        {"12abc", 12},
        {"abc", 0},
        {"-", 0},
        {"0x10", 0},
        {"3.9", 3},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"4294967295", -1},  // wraps like the 32-bit Windows read
        {"", 77},            // an empty value gives the default, as on Windows
    };
    for (const Case& c : cases) {
        WriteBytes(path_, std::string("[S]\nK=") + c.value + "\n");
        EXPECT_EQ(profile_.GetProfileInt("S", "K", 77), c.expected) << "value '" << c.value << "'";
    }
    EXPECT_EQ(profile_.GetProfileInt("S", "Missing", 77), 77);
    EXPECT_EQ(profile_.GetProfileInt("Missing", "K", -3), -3);
}

TEST_F(ProfileTest, StringReadTrimsBlanksAndKeepsEverythingAfterTheFirstEquals) {
    WriteBytes(path_,
               "[IoCard]\n"
               "  BaseAddressAnalog  =  300  \n"
               "Empty=\n"
               "Formula=a=b=c\n"
               "Dup=first\n"
               "Dup=second\n"
               "[IoCard]\n"
               "Later=hidden\n");
    EXPECT_EQ(profile_.GetProfileString("IoCard", "BaseAddressAnalog", "x"), "300");
    EXPECT_EQ(profile_.GetProfileString("IoCard", "Empty", "x"), "");
    EXPECT_EQ(profile_.GetProfileString("IoCard", "Formula", "x"), "a=b=c");
    EXPECT_EQ(profile_.GetProfileString("IoCard", "Dup", "x"), "first");
    // Only the first section of a name counts, as on Windows.
    EXPECT_EQ(profile_.GetProfileString("IoCard", "Later", "x"), "x");
}

TEST_F(ProfileTest, WritesReplaceInPlaceAndAddKeysAfterTheSectionsLastKey) {
    WriteBytes(path_,
               "; Movena\n"
               "[Gameport]\n"
               "OT_1 = 31000\n"
               "UT_1=5\n"
               "\n"
               "; colours follow\n"
               "[Colors]\n"
               "Speed_R=255");
    EXPECT_TRUE(profile_.WriteProfileInt("Gameport", "OT_1", -200));
    EXPECT_TRUE(profile_.WriteProfileInt("Gameport", "OT_2", 32000));
    EXPECT_TRUE(profile_.WriteProfileString("Colors", "Speed_G", "0"));
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_07", "Name", "BR 01"));
    EXPECT_EQ(ReadBytes(path_),
              "; Movena\n"
              "[Gameport]\n"
              "OT_1=-200\n"
              "UT_1=5\n"
              "OT_2=32000\n"
              "\n"
              "; colours follow\n"
              "[Colors]\n"
              "Speed_R=255\n"
              "Speed_G=0\n"
              "\n"
              "[LocDef_07]\n"
              "Name=BR 01\n");
}

TEST_F(ProfileTest, DeletingAKeyOrASectionRemovesEveryCopyAndNothingElse) {
    WriteBytes(path_,
               "[Recent File List]\nFile1=a.txt\n; note\nFile2=b.txt\n"
               "[LocDef_01]\nName=V 100\nname=old copy\nBitmap=v100\n"
               "[recent file list]\nFile5=stale.txt\n"
               "[Settings]\nPreviewPages=0\n");
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Name", nullptr));
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Name", "gone"), "gone");
    EXPECT_TRUE(profile_.WriteProfileString("Recent File List", nullptr, nullptr));
    EXPECT_EQ(ReadBytes(path_),
              "[LocDef_01]\nBitmap=v100\n"
              "[Settings]\nPreviewPages=0\n");

    // The framework's exit: delete the list, then write it anew.
    EXPECT_TRUE(profile_.WriteProfileString("Recent File List", "File1", "c.txt"));
    EXPECT_EQ(profile_.GetProfileString("Recent File List", "File1", ""), "c.txt");
    EXPECT_EQ(profile_.GetProfileString("Recent File List", "File5", "none"), "none");
}

TEST_F(ProfileTest, EveryCallGoesToTheFile) {
    Profile other(path_);
    EXPECT_TRUE(profile_.WriteProfileInt("System", "CommBaud", 19200));
    EXPECT_EQ(other.GetProfileInt("System", "CommBaud", 9600), 19200);

    // A hand edit between two calls is seen by the next read and kept by the next write.
    WriteBytes(path_, "[System]\nCommBaud=4800\nCommNr=2\n");
    EXPECT_EQ(profile_.GetProfileInt("System", "CommNr", 1), 2);
    EXPECT_TRUE(other.WriteProfileInt("System", "LocAutoRefresh", 1500));
    EXPECT_EQ(ReadBytes(path_), "[System]\nCommBaud=4800\nCommNr=2\nLocAutoRefresh=1500\n");
}

TEST_F(ProfileTest, ALineBreakInAValueNeverStartsANewLine) {
    const char* const values[] = {
        "a\nb", "a\r\nb", "a\rb", "x\nCommNr=9", "\n[Evil]\nKey=1\n", "tail\r\n",
    };
    for (const char* value : values) {
        WriteBytes(path_, "[System]\nCommNr=1\n");
        EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Name", value));
        const std::string bytes = ReadBytes(path_);
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 5) << bytes;
        EXPECT_EQ(bytes.find('\r'), std::string::npos) << bytes;
        EXPECT_EQ(profile_.GetProfileInt("LocDef_01", "CommNr", -1), -1);
        EXPECT_EQ(profile_.GetProfileInt("System", "CommNr", -1), 1);
        EXPECT_EQ(profile_.GetProfileString("Evil", "Key", "none"), "none");
    }
    // Each break is one blank; blanks at the ends do not count on reading.
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Name", ""), "tail");
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Name", "Lok\r\n1\n\n2"));
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Name", ""), "Lok 1  2");
}

TEST_F(ProfileTest, NamesTheFileCannotHoldAreRefusedWithoutTouchingIt) {
    WriteBytes(path_, "[System]\nCommNr=1\n");
    EXPECT_FALSE(profile_.WriteProfileString("Sys]tem", "K", "v"));
    EXPECT_FALSE(profile_.WriteProfileString("Sys\ntem", "K", "v"));
    EXPECT_FALSE(profile_.WriteProfileString("  ", "K", "v"));
    EXPECT_FALSE(profile_.WriteProfileString("System", "Comm=Nr", "v"));
    EXPECT_FALSE(profile_.WriteProfileString("System", "Comm\r\nNr", "v"));
    EXPECT_FALSE(profile_.WriteProfileString("System", "[Other]", "v"));
    EXPECT_FALSE(profile_.WriteProfileString("System", ";comment", nullptr));
    EXPECT_FALSE(profile_.WriteProfileInt("System", "", 1));
    EXPECT_EQ(ReadBytes(path_), "[System]\nCommNr=1\n");
    EXPECT_FALSE(profile_.TakeWriteFailure());
}

}  // namespace
