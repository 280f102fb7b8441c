// SPDX-License-Identifier: GPL-3.0-or-later
#include "movenadoc.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <utility>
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
        return {doc.DefinedAddresses.begin(), doc.DefinedAddresses.end()};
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

    EXPECT_EQ(doc.DefinedCount(), 0);
    EXPECT_TRUE(doc.ScrollTrack);
    EXPECT_TRUE(doc.SwitchRefresh);
    EXPECT_EQ(doc.SwitchRefreshMilliSecs, 1000);
    EXPECT_EQ(doc.GameportRefreshMilliSecs, 100);
    for (int a = 1; a <= 99; ++a) {
        EXPECT_TRUE(doc.Definition(a).Name.empty());
        EXPECT_TRUE(doc.Definition(a).Bitmap.empty());
        for (int n = 0; n < 15; ++n) ASSERT_EQ(doc.Definition(a).Kmh[n], n) << "address " << a;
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

// Loc2=999 drove address 231 and Loc8=150 address 150, locos the first family's roster cannot
// hold; a missing key drove the panel's own number. Only an address the family drives is driven
// now, anything else is empty; DCC-EX drives 255 and long addresses and marks an empty panel 0.
TEST_F(MovenaDocTest, ASelectionOutsideTheFamilysRangeLoadsAsAnEmptyPanel) {
    constexpr int Free = ThrottleSlot::EmptyAddress;
    struct Case {
        const char* stored;
        int firstFamily;
        int dccEx;
    };
    const Case cases[] = {
        {"1", 1, 1},          {"98", 98, 98},       {"99", 99, 99},         {"0", Free, Free},
        {"-4", Free, Free},   {"255", Free, 255},   {"300", Free, 300},     {"256", Free, 256},
        {"999", Free, 999},   {"150", Free, 150},   {"100", Free, 100},     {"abc", Free, Free},
        {"1234", Free, 1234}, {"10239", Free, 10239}, {"10240", Free, Free},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteProfile(std::string("[LastSelection]\nLoc2=4\nLoc3=") + c.stored + "\n");
        for (const auto& [range, address] :
             {std::pair{AddressRange::Velmora(), c.firstFamily},
              std::pair{AddressRange::DccEx(), c.dccEx}}) {
            Profile profile(path_);
            CMovenaDoc doc(profile, range);
            EXPECT_EQ(doc.Slots[2].Address, address) << range.Last;
            EXPECT_EQ(doc.Slots[1].Address, 4);
            // A key that is missing leaves its panel empty.
            EXPECT_FALSE(doc.Slots[0].Occupied());
        }
    }
}

// A roster made on DCC-EX and opened on the first family: nothing of it is lost, the addresses
// the family cannot drive are neither offered nor driven, and the drop names them.
TEST_F(MovenaDocTest, DefinitionsOutsideTheRangeAreKeptAsideAndComeBackWithTheFamily) {
    const std::string roster = Definition(3, "Köf") + Definition(1234, "V 200") +
                               Definition(255, "Ae 6/6") + "[LocDef_4000]\nBitmap=x\n" +
                               "[LastSelection]\nLoc1=1234\nLoc2=3\n";
    WriteProfile(roster);
    {
        Profile profile(path_);
        CMovenaDoc doc(profile, AddressRange::Velmora());
        EXPECT_EQ(Listed(doc), (std::vector<int>{3}));
        EXPECT_EQ(doc.AsideAddresses(), (std::vector<int32_t>{255, 1234}));
        EXPECT_FALSE(doc.Slots[0].Occupied());
        EXPECT_EQ(doc.Slots[1].Address, 3);
        EXPECT_EQ(doc.AppendDefined(1234), 0);
        // The first call after the load says what the load left out, once.
        const AddressDrop drop = doc.UseAddressRange(AddressRange::Velmora());
        EXPECT_EQ(drop.Definitions, (std::vector<int>{255, 1234}));
        EXPECT_EQ(drop.Panels, (std::vector<AddressDrop::Panel>{{0, 1234}}));
        EXPECT_EQ(AddressDropText(drop, AddressRange::Velmora()),
                  "Diese Zentrale fährt nur die Lokadressen 1 bis 99. Die Lokdefinitionen 255, "
                  "1234 werden nicht angeboten; sie bleiben im Profil erhalten. Regler 1 "
                  "(Lok 1234) ist jetzt leer.");
        EXPECT_TRUE(doc.UseAddressRange(AddressRange::Velmora()).Empty());

        // Back on DCC-EX they are offered again, in their place.
        EXPECT_TRUE(doc.UseAddressRange(AddressRange::DccEx()).Empty());
        EXPECT_EQ(Listed(doc), (std::vector<int>{3, 255, 1234}));
        EXPECT_TRUE(doc.AsideAddresses().empty());
        EXPECT_EQ(doc.UseAddressRange(AddressRange::Velmora()).Definitions,
                  (std::vector<int>{255, 1234}));
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    // Every definition is still there, the one without a name untouched.
    const std::string saved = ReadProfile();
    EXPECT_NE(saved.find("[LocDef_4000]\nBitmap=x\n"), std::string::npos) << saved;
    Profile profile(path_);
    CMovenaDoc doc(profile, AddressRange::DccEx());
    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 255, 1234}));
    EXPECT_EQ(doc.Definition(1234).Name, "V 200");
    EXPECT_EQ(doc.Definition(1234).Kmh[14], 140);
    EXPECT_TRUE(doc.UseAddressRange(AddressRange::DccEx()).Empty());
}

// Only the section names the close writes are definitions: two digits at least, no more.
TEST_F(MovenaDocTest, DefinitionSectionsAreFoundByTheirExactNames) {
    WriteProfile("[LocDef_7]\nName=A\n[LocDef_007]\nName=B\n[locdef_08]\nName=C\n"
                 "[LocDef_0128]\nName=D\n[LocDef_128]\nName=E\n[LocDef_10240]\nName=F\n"
                 "[LocDef_00]\nName=G\n[LocDef_12x]\nName=H\n");
    Profile profile(path_);
    CMovenaDoc doc(profile, AddressRange::DccEx());
    EXPECT_EQ(Listed(doc), (std::vector<int>{8, 128}));
    EXPECT_EQ(doc.Definition(128).Name, "E");
}

TEST_F(MovenaDocTest, KmhOutsideTheDisplayReadsAsTheNearestValueItShows) {
    WriteProfile(
        "[LocDef_04]\nName=Lok\nSpeedStep_1=-5\nSpeedStep_2=99999\nSpeedStep_3=999\n"
        "SpeedStep_4=-2147483648\n");
    Profile profile(path_);
    {
        CMovenaDoc doc(profile);
        EXPECT_EQ(doc.Definition(4).Kmh[1], 0);
        EXPECT_EQ(doc.Definition(4).Kmh[2], 999);
        EXPECT_EQ(doc.Definition(4).Kmh[3], 999);
        EXPECT_EQ(doc.Definition(4).Kmh[4], 0);
        EXPECT_EQ(doc.Definition(4).Kmh[5], 5);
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
    EXPECT_EQ(doc.Definition(3).Name, "Köf II");
    EXPECT_EQ(doc.Definition(3).Bitmap, "pic3");
    EXPECT_EQ(doc.Definition(3).Kmh[4], 40);
    EXPECT_EQ(doc.Definition(3).Kmh[5], 5);
    EXPECT_EQ(doc.Definition(3).Kmh[6], 0);
    EXPECT_EQ(doc.Definition(12).Kmh[14], 140);
    // Unlisted, but its values are held all the same.
    EXPECT_TRUE(doc.Definition(7).Name.empty());
    EXPECT_EQ(doc.Definition(7).Bitmap, "v100");
    EXPECT_EQ(doc.Definition(7).Kmh[14], 120);
    EXPECT_EQ(doc.Definition(7).Kmh[13], 13);
}

TEST_F(MovenaDocTest, ListOperationsKeepOrderAndTables) {
    WriteProfile(Definition(3, "A") + Definition(7, "B") + Definition(12, "C") +
                 Definition(20, "D"));
    Profile profile(path_);
    CMovenaDoc doc(profile);
    ASSERT_EQ(Listed(doc), (std::vector<int>{3, 7, 12, 20}));

    doc.RemoveDefinedAt(1);
    EXPECT_EQ(Listed(doc), (std::vector<int>{3, 12, 20}));
    EXPECT_EQ(doc.Definition(7).Name, "B");
    EXPECT_EQ(doc.Definition(7).Kmh[2], 20);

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
        doc.EditDefinition(5)->Name = "Neue Lok";
        doc.EditDefinition(5)->Kmh[14] = 160;
        doc.AppendDefined(40);  // added in the dialog and left without a name
        doc.EditDefinition(40)->Kmh[1] = 9;
        doc.Slots[0].Address = 12;
        doc.Slots[7].Address = ThrottleSlot::EmptyAddress;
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
    EXPECT_EQ(next.Definition(5).Name, "Neue Lok");
    EXPECT_EQ(next.Definition(5).Kmh[14], 160);
    EXPECT_EQ(next.Definition(5).Kmh[13], 13);
    EXPECT_EQ(next.Definition(3).Kmh[13], 130);
    EXPECT_EQ(next.Definition(20).Bitmap, "pic20");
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
        EXPECT_EQ(doc.Definition(5).Name, "Erste");
        EXPECT_EQ(doc.Definition(5).Kmh[3], 33);
        EXPECT_EQ(doc.Definition(5).Kmh[4], 4);
        EXPECT_TRUE(doc.OnCloseDocument());
    }
    const std::string written = ReadProfile();
    EXPECT_EQ(written.find("Zweite"), std::string::npos);
    EXPECT_EQ(written.find("=99"), std::string::npos);
    EXPECT_NE(written.find("[LocDef_05]\nName=Andere\nSpeedStep_4=44\n"), std::string::npos);

    Profile profile(path_);
    CMovenaDoc next(profile);
    EXPECT_EQ(next.Definition(5).Name, "Erste");
    EXPECT_EQ(next.Definition(5).Kmh[3], 33);
    EXPECT_EQ(next.Definition(5).Kmh[4], 4);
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
            EXPECT_EQ(doc.Definition(l.address).Acceleration, l.acceleration) << l.address;
            EXPECT_EQ(doc.Definition(l.address).Braking, l.braking) << l.address;
        }
        doc.RemoveDefinedAt(1);  // address 4, with its limited braking time
        doc.EditDefinition(5)->Braking = 7;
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
        EXPECT_EQ(doc.Definition(3).FunctionLabels[1], "Pfeife");
        EXPECT_EQ(doc.Definition(3).FunctionLabels[2], "Glocke");
        EXPECT_EQ(doc.Definition(3).FunctionLabels[28], "Kupplung");
        EXPECT_EQ(doc.Definition(3).FunctionLabels[3], "");
        EXPECT_EQ(doc.Definition(3).MomentaryFunctions, 1u << 1 | 1u << 28);
        EXPECT_EQ(doc.Definition(4).MomentaryFunctions, 1u << 5);
        EXPECT_EQ(doc.Definition(3).Kmh[14], 140);
        EXPECT_EQ(doc.Definition(7).FunctionLabels[1], "");
        EXPECT_EQ(doc.Definition(7).MomentaryFunctions, 0u);

        doc.EditDefinition(3)->FunctionLabels[2].clear();
        doc.EditDefinition(3)->MomentaryFunctions |= 1u << 7;
        doc.EditDefinition(3)->MomentaryFunctions &= ~(1u << 28);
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
        doc.Slots[4].Address = c.address;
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
