// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "movenadoc.h"
#include "profile.h"
#include "tempfolder.h"

namespace {

// What the operator calls the roster: the listed definitions with everything they hold, and the
// loco of each panel.
struct Roster {
    std::vector<int> listed;
    std::vector<std::string> names;
    std::vector<std::string> pictures;
    std::vector<std::array<int32_t, CMovenaDoc::SpeedSteps>> kmh;
    std::vector<std::array<std::string, CMovenaDoc::HighestFunction + 1>> functionLabels;
    std::vector<uint32_t> momentary;
    std::array<int, CMovenaDoc::SlotCount> panels{};
    bool operator==(const Roster&) const = default;
};

Roster RosterOf(const CMovenaDoc& doc) {
    Roster roster;
    for (int p = 0; p < doc.DefinedCount(); ++p) {
        const int a = doc.DefinedAddresses[p];
        roster.listed.push_back(a);
        roster.names.push_back(doc.Definition(a).Name);
        roster.pictures.push_back(doc.Definition(a).Bitmap);
        roster.kmh.push_back(doc.Definition(a).Kmh);
        roster.functionLabels.push_back(doc.Definition(a).FunctionLabels);
        roster.momentary.push_back(doc.Definition(a).MomentaryFunctions);
    }
    for (int i = 0; i < CMovenaDoc::SlotCount; ++i) roster.panels[i] = doc.Slots[i].Address;
    return roster;
}

struct RoundTrip {
    const char* fault;
    std::string file;
};

void PrintTo(const RoundTrip& c, std::ostream* out) { *out << c.fault; }

using namespace std::string_literals;

// Each file as a desk found it, or as the fuzzing of load, close and load again found it.
const RoundTrip kFiles[] = {
    // The close deleted every line that held a non-ASCII character, and the encoding was then
    // guessed from the CR LF ends that were left: code page 1252, where "Ř" becomes '?'.
    {"Utf8WithCrLfTurnedCodePage1252",
     "[System]\r\nCommNr=1\r\n\r\n[LocDef_05]\r\nName=Lok \xC5\xA0koda \xC5\x98"
     "ada\r\nBitmap=\xC5\xA1koda\r\nSpeedStep_3=30\r\n\r\n[LastSelection]\r\nLoc1=5\r\n"},
    // The close wrote names as C strings: a NUL cut the name, a leading NUL dropped the loco.
    {"NulInANameCutItShort", "[LocDef_07]\nName=Ab\0cd\nBitmap=b\0x\n"s},
    {"NulAtTheStartOfANameDroppedTheLoco", "[LocDef_08]\nName=\0Lok\n[LastSelection]\nLoc2=8\n"s},
    // Low eight bits 0 gave the panel address 0; it starts empty instead, and stays so.
    {"SelectionWithLowBitsZeroGaveAddressZero",
     "[LastSelection]\nLoc1=256\nLoc2=512\nLoc3=-256\nLoc4=255\n"},
    // Files that always came back, kept so.
    {"WindowsCodePage1252",
     "[LocDef_03]\r\nName=K\xF6"
     "f II\r\nBitmap=k\xF6"
     "f\r\n[LastSelection]\r\nLoc1=3\r\n"},
    {"Utf8WithByteOrderMark",
     "\xEF\xBB\xBF[LocDef_03]\nName=K\xC3\xB6"
     "f\n"},
    {"Utf8WithAStrayCodePage1252Line",
     "[LocDef_03]\nName=K\xC3\xB6"
     "f\n[LocDef_04]\nName=Gro\xDF\n"},
    {"BlanksAroundAName", "[LocDef_09]\r\nName=  Lok 9 \t\r\n"},
    // Function labels and latching, with values the load does not take as momentary.
    {"FunctionLabelsAndLatching",
     "[LocDef_03]\nName=A\nF1=Pfeife\nF1Latch=0\nF2=Gl\xC3\xBC"
     "ckchen\nF3Latch=nein\nF4Latch=1\nF28Latch=0\n"},
};

class RosterRoundTripTest : public ::testing::TestWithParam<RoundTrip> {};

// Load, close, load again: the roster comes back as it was saved.
TEST_P(RosterRoundTripTest, LoadCloseAndLoadAgainGiveTheSameRoster) {
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    WriteBytes(path, GetParam().file);

    Roster first;
    {
        Profile profile(path);
        CMovenaDoc doc(profile);
        first = RosterOf(doc);
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    Profile profile(path);
    CMovenaDoc doc(profile);
    EXPECT_EQ(RosterOf(doc), first) << ReadBytes(path);
    // And once more, so a second close changes nothing either.
    const std::string saved = ReadBytes(path);
    ASSERT_TRUE(doc.OnCloseDocument());
    EXPECT_EQ(ReadBytes(path), saved);
}

INSTANTIATE_TEST_SUITE_P(Files, RosterRoundTripTest, ::testing::ValuesIn(kFiles),
                         [](const auto& param) { return std::string(param.param.fault); });

// A profile as the close writes it comes back byte for byte: one without function keys, as
// every roster before them was, and one with labels and momentary functions.
TEST(RosterRoundTrip, AWrittenProfileIsReadAndWrittenBackUnchanged) {
    std::string definition = "[LocDef_03]\nName=Dampflok\nBitmap=br01\n";
    for (int n = 0; n < 15; ++n) {
        definition += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(5 * n) + "\n";
    }
    const std::string selection =
        "[LastSelection]\nLoc1=3\nLoc2=255\nLoc3=255\nLoc4=255\nLoc5=255\nLoc6=255\n"
        "Loc7=255\nLoc8=255\n";
    const std::string files[] = {
        "[System]\nStation=Velmora\n" + selection + definition,
        selection + definition +
            "Acceleration=20\nF1=Pfeife\nF1Latch=0\nF2=Gl\xC3\xBC"
            "ckchen\nF12Latch=0\nF28=Kupplung\n",
    };
    for (const std::string& file : files) {
        TempFolder folder;
        const std::string path = folder.File("Movena.ini");
        WriteBytes(path, file);
        {
            Profile profile(path);
            CMovenaDoc doc(profile);
            ASSERT_TRUE(doc.OnCloseDocument());
        }
        EXPECT_EQ(ReadBytes(path), file);
    }
}

// A DCC-EX profile as the close writes it comes back byte for byte: a four-digit section, a
// panel on loco 1234 and empty panels stored as 0, not 255.
TEST(RosterRoundTrip, ADccExProfileWithALongAddressIsWrittenBackUnchanged) {
    std::string long1234 = "[LocDef_1234]\nName=V 200\nBitmap=v200\n";
    std::string short3 = "[LocDef_03]\nName=K\xC3\xB6" "f\nBitmap=koef\n";
    for (int n = 0; n < 15; ++n) {
        long1234 += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(10 * n) + "\n";
        short3 += "SpeedStep_" + std::to_string(n) + "=" + std::to_string(2 * n) + "\n";
    }
    const std::string file = "[System]\nStation=DCC-EX\n[LastSelection]\nLoc1=0\nLoc2=1234\n"
                             "Loc3=3\nLoc4=0\nLoc5=0\nLoc6=0\nLoc7=0\nLoc8=0\n" +
                             short3 + long1234 + "F2=Horn\nF2Latch=0\n";
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    WriteBytes(path, file);
    {
        Profile profile(path);
        CMovenaDoc doc(profile, AddressRange::DccEx());
        EXPECT_FALSE(doc.Slots[0].Occupied());
        EXPECT_EQ(doc.Slots[1].Address, 1234);
        EXPECT_EQ(doc.DefinedAddresses, (std::vector<int32_t>{3, 1234}));
        EXPECT_EQ(doc.Definition(1234).FunctionLabels[2], "Horn");
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    EXPECT_EQ(ReadBytes(path), file);
}

TEST(RosterRoundTrip, AUtf8ProfileStaysUtf8AfterTheCloseDeletedItsUtf8Lines) {
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    WriteBytes(path, kFiles[0].file);
    {
        Profile profile(path);
        CMovenaDoc doc(profile);
        EXPECT_EQ(doc.Definition(5).Name,
                  "Lok \xC5\xA0koda \xC5\x98"
                  "ada");
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    const std::string saved = ReadBytes(path);
    EXPECT_NE(saved.find("Name=Lok \xC5\xA0koda \xC5\x98"
                         "ada\r\n"),
              std::string::npos)
        << saved;
}

TEST(RosterRoundTrip, ALeadingNulKeepsTheLocoListedAndItsPanel) {
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    WriteBytes(path, kFiles[2].file);
    {
        Profile profile(path);
        CMovenaDoc doc(profile);
        ASSERT_EQ(doc.DefinedCount(), 1);
        ASSERT_TRUE(doc.OnCloseDocument());
    }
    Profile profile(path);
    CMovenaDoc doc(profile);
    ASSERT_EQ(doc.DefinedCount(), 1);
    EXPECT_EQ(doc.Definition(8).Name, "\0Lok"s);
    EXPECT_EQ(doc.Slots[1].Address, 8);
}

}  // namespace
