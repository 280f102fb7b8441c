// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "movenadoc.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "waitcursor.h"

namespace {

// A real picture: what an operator picks by mistake in the open dialog.
std::string PictureBytes() {
    std::ifstream in(MOVENA_PICTURE_FIXTURES "loco60x30.bmp", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_GT(bytes.size(), 1000u);
    return bytes;
}

using Texts = std::vector<std::string>;

// Notes every cursor change, and whether a box came up while the busy cursor showed.
class RecordingCursor : public WaitCursor {
public:
    void Show() override { events.push_back("show"); }
    void Restore() override { events.push_back("restore"); }
    std::vector<std::string> events;
};

class CursorCheckingSink : public RecordingMessageSink {
public:
    explicit CursorCheckingSink(const RecordingCursor& cursor) : cursor_(cursor) {}
    MessageAnswer ShowMessage(const std::string& text, const std::string& title, MessageIcon icon,
                              MessageButtons buttons) override {
        const bool busy = !cursor_.events.empty() && cursor_.events.back() == "show";
        if (busy) ++boxesUnderBusyCursor;
        return RecordingMessageSink::ShowMessage(text, title, icon, buttons);
    }
    int boxesUnderBusyCursor = 0;

private:
    const RecordingCursor& cursor_;
};

struct CellCheck {
    int x;
    int y;
    LayoutCell cell;
};

struct LayoutCase {
    const char* name;
    const char* file;
    std::vector<CellCheck> cells;  // every cell that is not empty afterwards
    Texts boxes;
};

void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

class LayoutLoad : public ::testing::TestWithParam<LayoutCase> {
protected:
    Profile profile_{std::string()};  // no file: defaults everywhere, nothing written
};

std::vector<CellCheck> SetCells(const CMovenaDoc& doc) {
    std::vector<CellCheck> cells;
    for (int x = 0; x < CMovenaDoc::LayoutColumns; ++x) {
        for (int y = 0; y < CMovenaDoc::LayoutRows; ++y) {
            const LayoutCell& cell = doc.Grid[x][y];
            if (cell.Kind != LayoutCell::EmptyKind || cell.Param1 || cell.Param2 || cell.Param3)
                cells.push_back({x, y, cell});
        }
    }
    return cells;
}

void ExpectCells(const std::vector<CellCheck>& actual, const std::vector<CellCheck>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("cell " + std::to_string(expected[i].x) + "," + std::to_string(expected[i].y));
        EXPECT_EQ(actual[i].x, expected[i].x);
        EXPECT_EQ(actual[i].y, expected[i].y);
        EXPECT_EQ(actual[i].cell.Kind, expected[i].cell.Kind);
        EXPECT_EQ(actual[i].cell.State, 0);
        EXPECT_EQ(actual[i].cell.Param1, expected[i].cell.Param1);
        EXPECT_EQ(actual[i].cell.Param2, expected[i].cell.Param2);
        EXPECT_EQ(actual[i].cell.Param3, expected[i].cell.Param3);
    }
}

// Without the place below the text.
Texts BoxTexts(const RecordingMessageSink& messages) {
    Texts texts;
    for (const auto& shown : messages.shown)
        texts.push_back(shown.text.substr(0, shown.text.find("\n\n")));
    return texts;
}

TEST_P(LayoutLoad, SetsTheNamedCellsAndReportsMistakes) {
    const LayoutCase& c = GetParam();
    CMovenaDoc doc(profile_);
    RecordingCursor cursor;
    CursorCheckingSink messages(cursor);
    std::istringstream file(c.file);
    EXPECT_EQ(CLayoutLoader(messages, &cursor).Load(doc, file), 1);
    ExpectCells(SetCells(doc), c.cells);
    EXPECT_EQ(BoxTexts(messages), c.boxes);
    // The busy cursor is back to what it was, and no box waited under it.
    EXPECT_EQ(std::count(cursor.events.begin(), cursor.events.end(), "show"),
              std::count(cursor.events.begin(), cursor.events.end(), "restore"));
    ASSERT_FALSE(cursor.events.empty());
    EXPECT_EQ(cursor.events.front(), "show");
    EXPECT_EQ(messages.boxesUnderBusyCursor, 0);
}

const char* const OutOfRange = "Wert außerhalb des gültigen Bereichs";
const char* const Missing = "Fehlender Parameter";

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutLoad,
    ::testing::Values(
        LayoutCase{"OneRecord", "ITEM=3,4,1,2,3,4\r\n", {{3, 4, {1, 0, 2, 3, 4}}}, {}},
        LayoutCase{"ColumnOutOfRangeFallsToZero",
                   "ITEM=64,4,1,0,0,0\r\n",
                   {{0, 4, {1, 0, 0, 0, 0}}},
                   {OutOfRange}},
        // One box for the line, however many of its values are missing.
        LayoutCase{"MissingValuesReadAsZero",
                   "ITEM=3,4,1\r\n",
                   {{3, 4, {1, 0, 0, 0, 0}}},
                   {Missing}},
        LayoutCase{"SecondValueMissing", "ITEM=1,,3\r\n", {{1, 0, {3, 0, 0, 0, 0}}}, {Missing}},
        // What a Linux editor writes: line feeds alone, and no end after the last line.
        LayoutCase{"LineFeedLineEnds",
                   "ITEM=3,4,1,2,3,4\nITEM=5,6,1,0,0,0\nITEM=7,8,2,0,0,0",
                   {{3, 4, {1, 0, 2, 3, 4}}, {5, 6, {1, 0, 0, 0, 0}}, {7, 8, {2, 0, 0, 0, 0}}},
                   {}},
        // Kind 255 is the empty mark, so the cell reads as empty again.
        LayoutCase{"HexadecimalKind255IsEmpty", "ITEM=0x3F,0x1F,0xFF,0,0,0\r\n", {}, {}},
        LayoutCase{"OtherKeywordsChangeNothing",
                   "DUMY=1,2,3\r\nitem=1,2,3,4,5,6\r\nITEMS=1,2,3,4,5,6\r\nITEM=9,9,1,0,0,0\r\n",
                   {{9, 9, {1, 0, 0, 0, 0}}},
                   {}},
        LayoutCase{"ValuesAfterTheSixthIgnored",
                   "ITEM=1,2,3,4,5,6,7,abc\r\n",
                   {{1, 2, {3, 0, 4, 5, 6}}},
                   {}},
        LayoutCase{"LaterRecordWins",
                   "ITEM=5,6,1,1,1,1\r\n; again\r\nITEM=5,6,2,0x10,0x20,255\r\nITEM=7,6,9,0,0,0",
                   {{5, 6, {2, 0, 16, 32, 255}}, {7, 6, {9, 0, 0, 0, 0}}},
                   {}},
        LayoutCase{"ParameterOutOfRangeFallsToZero",
                   "ITEM=2,2,1,256,-1,0x100\r\n",
                   {{2, 2, {1, 0, 0, 0, 0}}},
                   {OutOfRange}}));

TEST(LayoutFile, OneBoxPerFaultyLineNamesTheFileAndTheLine) {
    Profile profile{std::string()};
    CMovenaDoc doc(profile);
    RecordingMessageSink messages;
    std::istringstream file(
        "ITEM=3,4\n"
        "ITEM=1,1,1,1,1,1\r\n"
        "ITEM=a,b,c,d,e,f\n"
        "\n"
        "ITEM=64,1,1,1,1,300\r");
    EXPECT_EQ(CLayoutLoader(messages, nullptr, "gleise.txt").Load(doc, file), 1);
    Texts texts;
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.title, "Fehler in Scriptdatei");
        texts.push_back(shown.text);
    }
    EXPECT_EQ(texts, (Texts{"Fehlender Parameter\n\ngleise.txt, Zeile 1",
                            "Falscher Tokentyp\n\ngleise.txt, Zeile 3",
                            "Wert außerhalb des gültigen Bereichs\n\ngleise.txt, Zeile 5"}));
    EXPECT_EQ(messages.beeps, 3);
    // Every line is still applied with its fallback values.
    ExpectCells(SetCells(doc), {{0, 0, {0, 0, 0, 0, 0}},
                                {0, 1, {1, 0, 1, 1, 0}},
                                {1, 1, {1, 0, 1, 1, 1}},
                                {3, 4, {0, 0, 0, 0, 0}}});
}

// A file with no ITEM record at all is no layout file: one box says so, nothing is applied,
// and the caller learns it so the title can stay.
TEST(LayoutFile, AFileWithoutALayoutRecordSaysSoInOneBox) {
    std::string noise;
    for (int i = 0; i < 4096; ++i) noise += static_cast<char>((i * 37 + i / 256) % 256);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"comments and other keywords", "; Bahnhof\nDUMY=1,2,3\nitem=1,2,3,4,5,6\n"},
        {"binary noise", noise},
        {"a picture", PictureBytes()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Profile profile{std::string()};
        CMovenaDoc doc(profile);
        doc.Grid[1][1].Kind = 7;
        RecordingMessageSink messages;
        std::istringstream file(c.bytes);
        CLayoutLoader loader(messages, nullptr, "lok.bmp");
        EXPECT_EQ(loader.Load(doc, file), 1);
        EXPECT_FALSE(loader.FoundLayout());
        ASSERT_EQ(messages.shown.size(), 1u);
        EXPECT_EQ(messages.shown[0].text, CLayoutLoader::NoLayoutText("lok.bmp"));
        EXPECT_NE(messages.shown[0].text.find("lok.bmp"), std::string::npos);
        EXPECT_EQ(doc.Grid[1][1].Kind, 7);
        EXPECT_EQ(SetCells(doc).size(), 1u);
    }
}

TEST(LayoutFile, OpeningAgainAndOtherFilesKeepsTheUnion) {
    Profile profile{std::string()};
    CMovenaDoc doc(profile);
    RecordingMessageSink messages;
    CLayoutLoader loader(messages, nullptr);
    const std::string first = "ITEM=1,1,5,0,0,0\r\nITEM=2,2,6,1,2,3\r\n";

    std::istringstream once(first);
    loader.Load(doc, once);
    const std::vector<CellCheck> afterOnce = SetCells(doc);
    std::istringstream twice(first);
    loader.Load(doc, twice);
    ExpectCells(SetCells(doc), afterOnce);

    std::istringstream other("ITEM=2,2,7,0,0,0\r\nITEM=3,3,8,0,0,0\r\n");
    loader.Load(doc, other);
    ExpectCells(SetCells(doc),
                {{1, 1, {5, 0, 0, 0, 0}}, {2, 2, {7, 0, 0, 0, 0}}, {3, 3, {8, 0, 0, 0, 0}}});
    EXPECT_TRUE(messages.shown.empty());
}

TEST(LayoutFile, ALineTooLongKeepsTheRecordsBeforeIt) {
    Profile profile{std::string()};
    CMovenaDoc doc(profile);
    RecordingMessageSink messages;
    std::istringstream file("ITEM=1,1,5,0,0,0\r\nITEM=" + std::string(1100, '1') +
                            "\r\nITEM=2,2,5,0,0,0\r\n");
    EXPECT_EQ(CLayoutLoader(messages, nullptr).Load(doc, file), 1);
    ExpectCells(SetCells(doc), {{1, 1, {5, 0, 0, 0, 0}}});
    EXPECT_EQ(BoxTexts(messages), Texts{"Zeilenlänge überschritten"});
}

}  // namespace
