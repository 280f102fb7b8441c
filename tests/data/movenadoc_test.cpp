// SPDX-License-Identifier: GPL-3.0-or-later
#include "movenadoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "profile.h"
#include "tempfolder.h"

namespace {

namespace fs = std::filesystem;

class MovenaDocTest : public ::testing::Test {
protected:
    void WriteProfile(const std::string& text) const { WriteBytes(path_, text); }
    std::string ReadProfile() const { return ReadBytes(path_); }
    static std::vector<int> Listed(const CMovenaDoc& doc) {
        return {doc.DefinedAddresses.begin(), doc.DefinedAddresses.begin() + doc.DefinedCount};
    }
    // Writes a definition section with a name and km/h = 10 × step.
    static std::string Definition(int address, const std::string& name) {
        char section[24];
        std::snprintf(section, sizeof section, "LocDef_%02d", address);
        std::string text = "[" + std::string(section) + "]\nName=" + name + "\nBitmap=pic" +
                           std::to_string(address) + "\n";
        for (int n = 0; n < 15; ++n) {
            text += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(10 * n) + "\n";
        }
        return text;
    }

    TempFolder folder_;
    const std::string path_ = folder_.File("Movena.ini");
};

TEST_F(MovenaDocTest, EmptyProfileGivesDefaultsAndWritesNothing) {
    Profile profile(path_);
    CMovenaDoc doc(profile);

    EXPECT_EQ(doc.DefinedCount, 0);
    EXPECT_TRUE(doc.ScrollTrack);
    EXPECT_TRUE(doc.SwitchRefresh);
    EXPECT_EQ(doc.SwitchRefreshMilliSecs, 1000);
    EXPECT_EQ(doc.GameportRefreshMilliSecs, 100);
    for (int a = 1; a <= 99; ++a) {
        EXPECT_TRUE(doc.Name[a].empty());
        EXPECT_TRUE(doc.Bitmap[a].empty());
        for (int n = 0; n < 15; ++n) ASSERT_EQ(doc.Kmh[a][n], n) << "address " << a;
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_FALSE(doc.Slots[i].Occupied());
        EXPECT_EQ(doc.Slots[i].SpeedStep, 0);
        EXPECT_EQ(doc.Slots[i].Direction, 1);
        EXPECT_EQ(doc.Slots[i].Headlight, 1);
    }
    for (const auto& column : doc.Grid) {
        for (const LayoutCell& cell : column) ASSERT_EQ(cell.Kind, 255);
    }
    EXPECT_FALSE(fs::exists(path_));
}

TEST_F(MovenaDocTest, SettingsOtherThanOneAreOff) {
    WriteProfile(
        "[Compatibility]\nScrollTrack=2\n[System]\nSwitchRefresh=0\nSwitchRefreshMilliSecs=250\n"
        "[Gameport]\nRefreshMilliSecs=40\n");
    Profile profile(path_);
    CMovenaDoc doc(profile);

    EXPECT_FALSE(doc.ScrollTrack);
    EXPECT_FALSE(doc.SwitchRefresh);
    EXPECT_EQ(doc.SwitchRefreshMilliSecs, 250);
    EXPECT_EQ(doc.GameportRefreshMilliSecs, 40);
}

// Loc2=999 drove address 231 and Loc8=150 address 150, locos the roster cannot hold; a missing
// key drove the panel's own number. Only a roster address is driven now, anything else is empty.
TEST_F(MovenaDocTest, ASelectionOutsideTheRosterLoadsAsAnEmptyPanel) {
    struct Case {
        const char* stored;
        int address;
    };
    const Case cases[] = {{"1", 1},     {"98", 98},   {"99", 99},   {"0", 255},
                          {"-4", 255},  {"255", 255}, {"300", 255}, {"256", 255},
                          {"999", 255}, {"150", 255}, {"100", 255}, {"abc", 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteProfile(std::string("[LastSelection]\nLoc2=4\nLoc3=") + c.stored + "\n");
        Profile profile(path_);
        CMovenaDoc doc(profile);
        EXPECT_EQ(doc.Slots[2].Address, c.address);
        EXPECT_EQ(doc.Slots[1].Address, 4);
        // A key that is missing leaves its panel empty.
        EXPECT_FALSE(doc.Slots[0].Occupied());
    }
}

// Km/h values the display cannot show were loaded as they stood and written back at close.
TEST_F(MovenaDocTest, KmhOutsideTheDisplayReadsAsTheNearestValueItShows) {
    WriteProfile(
        "[LocDef_04]\nName=Lok\nSpeedStep_1=-5\nSpeedStep_2=99999\nSpeedStep_3=999\n"
        "SpeedStep_4=-2147483648\n");
    Profile profile(path_);
    {
        CMovenaDoc doc(profile);
        EXPECT_EQ(doc.Kmh[4][1], 0);
        EXPECT_EQ(doc.Kmh[4][2], 999);
        EXPECT_EQ(doc.Kmh[4][3], 999);
        EXPECT_EQ(doc.Kmh[4][4], 0);
        EXPECT_EQ(doc.Kmh[4][5], 5);
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    EXPECT_EQ(profile.GetProfileInt("LocDef_04", "SpeedStep_1", -1), 0);
    EXPECT_EQ(profile.GetProfileInt("LocDef_04", "SpeedStep_2", -1), 999);
}

TEST_F(MovenaDocTest, DefinitionsAreListedAscendingAndOnlyWithAName) {
    // A missing step reads as its number, a step that is no number as 0.
    std::string three = Definition(3, "Köf II");
    three.erase(three.find("SpeedStep_5=50\n"), std::string("SpeedStep_5=50\n").size());
    three.replace(three.find("SpeedStep_6=60"), std::string("SpeedStep_6=60").size(),
                  "SpeedStep_6=fast");
    // Sections out of address order; the list comes out ascending all the same.
    std::string text = Definition(12, "BR 218") + three;
    text += "[LocDef_07]\nBitmap=v100\nSpeedStep_14=120\n";
    WriteProfile(text);
    Profile profile(path_);
    CMovenaDoc doc(profile);

    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 12}));
    EXPECT_EQ(doc.Name[3], "Köf II");
    EXPECT_EQ(doc.Bitmap[3], "pic3");
    EXPECT_EQ(doc.Kmh[3][4], 40);
    EXPECT_EQ(doc.Kmh[3][5], 5);
    EXPECT_EQ(doc.Kmh[3][6], 0);
    EXPECT_EQ(doc.Kmh[12][14], 140);
    // Unlisted, but its values are held all the same.
    EXPECT_TRUE(doc.Name[7].empty());
    EXPECT_EQ(doc.Bitmap[7], "v100");
    EXPECT_EQ(doc.Kmh[7][14], 120);
    EXPECT_EQ(doc.Kmh[7][13], 13);
}

TEST_F(MovenaDocTest, ListOperationsKeepOrderAndTables) {
    WriteProfile(Definition(3, "A") + Definition(7, "B") + Definition(12, "C") +
                 Definition(20, "D"));
    Profile profile(path_);
    CMovenaDoc doc(profile);
    ASSERT_EQ(Listed(doc), (std::vector<int>{3, 7, 12, 20}));

    doc.RemoveDefinedAt(1);
    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 12, 20}));
    EXPECT_EQ(doc.Name[7], "B");
    EXPECT_EQ(doc.Kmh[7][2], 20);

    EXPECT_EQ(doc.AppendDefined(5), 1);
    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 12, 20, 5}));

    // Positions and addresses outside the tables change nothing.
    doc.RemoveDefinedAt(-1);
    doc.RemoveDefinedAt(4);
    EXPECT_EQ(doc.AppendDefined(0), 0);
    EXPECT_EQ(doc.AppendDefined(100), 0);
    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 12, 20, 5}));

    doc.RemoveDefinedAt(3);
    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 12, 20}));
}

TEST_F(MovenaDocTest, CloseLeavesExactlyTheListedDefinitions) {
    std::string text = Definition(3, "A") + Definition(7, "B") + Definition(12, "C") +
                       Definition(20, "D") + "[LastSelection]\nLoc1=3\n";
    // A section with values but no name: loaded, not listed, gone after close.
    text += "[LocDef_09]\nBitmap=orphan\nSpeedStep_2=77\n";
    WriteProfile(text);
    {
        Profile profile(path_);
        CMovenaDoc doc(profile);
        doc.RemoveDefinedAt(1);  // address 7
        doc.AppendDefined(5);
        doc.Name[5] = "Neue Lok";
        doc.Kmh[5][14] = 160;
        doc.AppendDefined(40);  // added in the dialog and left without a name
        doc.Kmh[40][1] = 9;
        doc.Slots[0].Address = 12;
        doc.Slots[7].Address = 255;
        EXPECT_TRUE(doc.OnCloseDocument());
    }

    Profile profile(path_);
    for (const char* key : {"Name", "Bitmap", "SpeedStep_0", "SpeedStep_14"}) {
        EXPECT_EQ(profile.GetProfileString("LocDef_07", key, "none"), "none") << key;
    }
    EXPECT_EQ(profile.GetProfileString("LocDef_09", "Bitmap", "none"), "none");
    EXPECT_EQ(profile.GetProfileString("LocDef_09", "SpeedStep_2", "none"), "none");
    EXPECT_EQ(profile.GetProfileString("LocDef_40", "Name", "none"), "");
    EXPECT_EQ(profile.GetProfileInt("LocDef_40", "SpeedStep_1", -1), 9);
    EXPECT_EQ(profile.GetProfileInt("LastSelection", "Loc1", -1), 12);
    EXPECT_EQ(profile.GetProfileInt("LastSelection", "Loc2", -1), 255);
    EXPECT_EQ(profile.GetProfileInt("LastSelection", "Loc8", -1), 255);

    CMovenaDoc next(profile);
    EXPECT_EQ(Listed(next), (std::vector<int>{3, 5, 12, 20}));
    EXPECT_EQ(next.Name[5], "Neue Lok");
    EXPECT_EQ(next.Kmh[5][14], 160);
    EXPECT_EQ(next.Kmh[5][13], 13);
    EXPECT_EQ(next.Kmh[3][13], 130);
    EXPECT_EQ(next.Bitmap[20], "pic20");
    EXPECT_EQ(next.Slots[0].Address, 12);
    EXPECT_FALSE(next.Slots[7].Occupied());
}

// Names are compared without regard to case, and of two sections or two keys of one name the
// first counts, for the roster as for every single read; the close deletes only in that first
// section and leaves a second one of the name as it was.
TEST_F(MovenaDocTest, TheFirstSectionAndTheFirstKeyOfANameCount) {
    WriteProfile(
        "[LOCDEF_05]\nNAME=Erste\nspeedstep_3=33\nSpeedStep_3=99\nname=Zweite\n"
        "[LocDef_05]\nName=Andere\nSpeedStep_4=44\n");
    {
        Profile profile(path_);
        CMovenaDoc doc(profile);
        EXPECT_EQ(Listed(doc), (std::vector<int>{5}));
        EXPECT_EQ(doc.Name[5], "Erste");
        EXPECT_EQ(doc.Kmh[5][3], 33);
        EXPECT_EQ(doc.Kmh[5][4], 4);
        EXPECT_TRUE(doc.OnCloseDocument());
    }
    const std::string written = ReadProfile();
    EXPECT_EQ(written.find("Zweite"), std::string::npos);
    EXPECT_EQ(written.find("=99"), std::string::npos);
    EXPECT_NE(written.find("[LocDef_05]\nName=Andere\nSpeedStep_4=44\n"), std::string::npos);

    Profile profile(path_);
    CMovenaDoc next(profile);
    EXPECT_EQ(next.Name[5], "Erste");
    EXPECT_EQ(next.Kmh[5][3], 33);
    EXPECT_EQ(next.Kmh[5][4], 4);
}

TEST_F(MovenaDocTest, CloseOfAnEmptyProfileWritesOnlyTheSelection) {
    Profile profile(path_);
    CMovenaDoc doc(profile);
    ASSERT_TRUE(doc.OnCloseDocument());

    const std::string text = ReadProfile();
    EXPECT_NE(text.find("[LastSelection]"), std::string::npos);
    for (int i = 1; i <= 8; ++i) {
        const std::string key = "Loc" + std::to_string(i) + "=255";
        EXPECT_NE(text.find(key), std::string::npos) << key;
    }
    EXPECT_EQ(text.find("LocDef"), std::string::npos);
}

TEST_F(MovenaDocTest, CloseWritesEachDefinitionInKeyOrder) {
    WriteProfile("[LocDef_04]\nSpeedStep_3=30\nBitmap=b\nName=N\n");
    Profile profile(path_);
    CMovenaDoc doc(profile);
    ASSERT_TRUE(doc.OnCloseDocument());

    const std::string text = ReadProfile();
    std::string::size_type at = text.find("[LocDef_04]");
    ASSERT_NE(at, std::string::npos);
    std::vector<std::string> keys = {"Name=N", "Bitmap=b"};
    for (int n = 0; n < 15; ++n) {
        keys.push_back("SpeedStep_" + std::to_string(n) + "=" + std::to_string(n == 3 ? 30 : n));
    }
    for (const std::string& key : keys) {
        const auto next = text.find("\n" + key + "\n", at);
        ASSERT_NE(next, std::string::npos) << key;
        at = next + 1;
    }
}

// The momentum times: read for every address and held to 0..60 s; written at close only for a
// listed loco that has them, and deleted with the loco's other keys otherwise.
TEST_F(MovenaDocTest, MomentumTimesLoadLimitedAndAreWrittenOnlyWhereSet) {
    WriteProfile(Definition(3, "A") + "Acceleration=28\nBraking=14\n" + Definition(4, "B") +
                 "Acceleration=-5\nBraking=9999\n" + Definition(5, "C") + "Acceleration=abc\n" +
                 Definition(6, "D") + "Acceleration=600\nBraking=0\n" +
                 "[LocDef_09]\nAcceleration=50\n");
    {
        Profile profile(path_);
        CMovenaDoc doc(profile);
        const struct {
            int address;
            int32_t acceleration;
            int32_t braking;
        } loaded[] = {{3, 28, 14}, {4, 0, 600}, {5, 0, 0}, {6, 600, 0}, {9, 50, 0}, {20, 0, 0}};
        for (const auto& l : loaded) {
            EXPECT_EQ(doc.Acceleration[l.address], l.acceleration) << l.address;
            EXPECT_EQ(doc.Braking[l.address], l.braking) << l.address;
        }
        doc.RemoveDefinedAt(1);  // address 4, with its limited braking time
        doc.Braking[5] = 7;
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    Profile profile(path_);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } written[] = {
        {"LocDef_03", "Acceleration", "28"}, {"LocDef_03", "Braking", "14"},
        {"LocDef_04", "Braking", "none"},    {"LocDef_05", "Acceleration", "none"},
        {"LocDef_05", "Braking", "7"},       {"LocDef_06", "Acceleration", "600"},
        {"LocDef_06", "Braking", "none"},    {"LocDef_09", "Acceleration", "none"},
    };
    for (const auto& w : written) {
        EXPECT_EQ(profile.GetProfileString(w.section, w.key, "none"), w.expected)
            << w.section << " " << w.key;
    }
}

// A roster without momentum is written as it always was: no new key appears.
TEST_F(MovenaDocTest, ARosterWithoutMomentumGainsNoKeys) {
    WriteProfile(Definition(3, "A") + Definition(7, "B"));
    Profile profile(path_);
    CMovenaDoc doc(profile);
    ASSERT_TRUE(doc.OnCloseDocument());
    const std::string text = ReadProfile();
    EXPECT_EQ(text.find("Acceleration"), std::string::npos);
    EXPECT_EQ(text.find("Braking"), std::string::npos);
}

// Function labels and latching: read for every definition, a latching value other than 0 is
// latching (the default) and costs nothing else; written at close only where set, and deleted
// with the loco's other keys.
TEST_F(MovenaDocTest, FunctionLabelsAndLatchingLoadAndAreWrittenOnlyWhereSet) {
    WriteProfile(Definition(3, "A") + "F1=Pfeife\nF1Latch=0\nF2=Glocke\nF3Latch=abc\n" +
                 "F4Latch=1\nF5Latch=\nF28=Kupplung\nF28Latch=0\nF29=zu hoch\nF0Latch=0\n" +
                 Definition(4, "B") + "F5=Hupe\nF5Latch=0\n");
    {
        Profile profile(path_);
        CMovenaDoc doc(profile);
        EXPECT_EQ(doc.FunctionLabels[3][1], "Pfeife");
        EXPECT_EQ(doc.FunctionLabels[3][2], "Glocke");
        EXPECT_EQ(doc.FunctionLabels[3][28], "Kupplung");
        EXPECT_EQ(doc.FunctionLabels[3][3], "");
        EXPECT_EQ(doc.MomentaryFunctions[3], 1u << 1 | 1u << 28);
        EXPECT_EQ(doc.MomentaryFunctions[4], 1u << 5);
        EXPECT_EQ(doc.Kmh[3][14], 140);
        EXPECT_EQ(doc.FunctionLabels[7][1], "");
        EXPECT_EQ(doc.MomentaryFunctions[7], 0u);

        doc.FunctionLabels[3][2].clear();
        doc.MomentaryFunctions[3] |= 1u << 7;
        doc.MomentaryFunctions[3] &= ~(1u << 28);
        doc.RemoveDefinedAt(1);  // address 4
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    Profile profile(path_);
    const struct {
        const char* section;
        const char* key;
        const char* expected;
    } written[] = {
        {"LocDef_03", "F1", "Pfeife"},      {"LocDef_03", "F1Latch", "0"},
        {"LocDef_03", "F2", "none"},        {"LocDef_03", "F3Latch", "none"},
        {"LocDef_03", "F4Latch", "none"},   {"LocDef_03", "F7Latch", "0"},
        {"LocDef_03", "F28", "Kupplung"},   {"LocDef_03", "F28Latch", "none"},
        {"LocDef_03", "SpeedStep_14", "140"}, {"LocDef_04", "F5", "none"},
        {"LocDef_04", "F5Latch", "none"},
    };
    for (const auto& w : written) {
        EXPECT_EQ(profile.GetProfileString(w.section, w.key, "none"), w.expected)
            << w.section << " " << w.key;
    }
}

TEST_F(MovenaDocTest, CloseReportsAProfileThatCannotBeWritten) {
    Profile profile(folder_.File("missing/Movena.ini"));
    CMovenaDoc doc(profile);
    EXPECT_FALSE(doc.OnCloseDocument());
}

TEST_F(MovenaDocTest, SpeedKmhOutsideTheTablesShowsTheStep) {
    WriteProfile(Definition(12, "C"));
    Profile profile(path_);
    CMovenaDoc doc(profile);
    struct Case {
        int address;
        int step;
        int kmh;
    };
    const Case cases[] = {{12, 3, 30}, {12, 14, 140}, {0, 3, 3},   {100, 3, 3},
                          {255, 7, 7}, {99, 4, 4},    {12, 16, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "address " << c.address << " step " << c.step);
        doc.Slots[4].Address = static_cast<uint8_t>(c.address);
        doc.Slots[4].SpeedStep = static_cast<uint8_t>(c.step);
        EXPECT_EQ(doc.SpeedKmh(4), c.kmh);
    }
}

TEST_F(MovenaDocTest, SetCellSetsOneCellAndIgnoresCellsOutsideTheGrid) {
    Profile profile(path_);
    CMovenaDoc doc(profile);
    doc.Grid[3][4].State = 9;
    doc.SetCell(3, 4, 1, 2, 3, 4);
    doc.SetCell(64, 4, 1, 1, 1, 1);
    doc.SetCell(3, -1, 1, 1, 1, 1);

    const LayoutCell& cell = doc.Grid[3][4];
    EXPECT_EQ(cell.Kind, 1);
    EXPECT_EQ(cell.State, 0);
    EXPECT_EQ(cell.Param1, 2);
    EXPECT_EQ(cell.Param2, 3);
    EXPECT_EQ(cell.Param3, 4);
    int set = 0;
    for (const auto& column : doc.Grid) {
        for (const LayoutCell& c : column) set += c.Kind != 255 ? 1 : 0;
    }
    EXPECT_EQ(set, 1);
}

TEST_F(MovenaDocTest, SerializeLoadsOnlyThroughTheLayoutLoader) {
    Profile profile(path_);
    CMovenaDoc doc(profile);
    std::istringstream file("ITEM=1,2,3,4,5,6\n");
    doc.Serialize(false, &file);  // no loader yet: reads nothing

    std::vector<std::string> seen;
    doc.LayoutLoader = [&seen](CMovenaDoc&, std::istream& in) {
        std::string line;
        std::getline(in, line);
        seen.push_back(line);
        return 1;
    };
    doc.Serialize(true, &file);
    EXPECT_TRUE(seen.empty());

    std::string skipped;
    std::getline(file, skipped);  // the loader still gets the file from its start
    doc.Serialize(false, &file);
    EXPECT_EQ(seen, (std::vector<std::string>{"ITEM=1,2,3,4,5,6"}));
    EXPECT_EQ(doc.OnNewDocument(), 1);
}

TEST_F(MovenaDocTest, LocoSettingsBlocksSendingWhileTheDialogRuns) {
    Profile profile(path_);
    CMovenaDoc doc(profile);
    for (int before : {0, 1}) {
        int sendEnabled = before;
        int duringDialog = -1;
        doc.OnLocoSettings(sendEnabled, [&] { duringDialog = sendEnabled; });
        EXPECT_EQ(duringDialog, 0);
        EXPECT_EQ(sendEnabled, 1);
    }
}

}  // namespace
