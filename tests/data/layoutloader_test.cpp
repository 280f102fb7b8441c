// SPDX-License-Identifier: GPL-3.0-or-later
#include "layoutloader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "movenadoc.h"
#include "profile.h"
#include "recordingmessagesink.h"
#include "waitcursor.h"

namespace {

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

Texts BoxTexts(const RecordingMessageSink& messages) {
    Texts texts;
    for (const auto& shown : messages.shown) texts.push_back(shown.text);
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
        LayoutCase{"MissingValuesReadAsZero",
                   "ITEM=3,4,1\r\n",
                   {{3, 4, {1, 0, 0, 0, 0}}},
                   {Missing, Missing, Missing}},
        LayoutCase{"SecondValueMissing",
                   "ITEM=1,,3\r\n",
                   {{1, 0, {3, 0, 0, 0, 0}}},
                   {Missing, Missing, Missing, Missing}},
        // Kind 255 is the empty mark, so the cell reads as empty again.
        LayoutCase{"HexadecimalKind255IsEmpty", "ITEM=0x3F,0x1F,0xFF,0,0,0\r\n", {}, {}},
        LayoutCase{"OtherKeywordsChangeNothing",
                   "DUMY=1,2,3\r\nitem=1,2,3,4,5,6\r\nITEMS=1,2,3,4,5,6\r\n",
                   {},
                   {}},
        LayoutCase{"EmptyFile", "", {}, {}},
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
                   {OutOfRange, OutOfRange, OutOfRange}}));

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
