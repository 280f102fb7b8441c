// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptreader.h"

#include <gtest/gtest.h>

#include <climits>
#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "recordingmessagesink.h"

namespace {

using Reader = CScriptReader;
using Texts = std::vector<std::string>;

std::string Bytes(const char* text, std::size_t length) { return std::string(text, length); }

// The texts of the boxes shown without the place below them, each checked for the reader's
// title and the OK button.
Texts Boxes(const RecordingMessageSink& messages) {
    Texts texts;
    for (const auto& shown : messages.shown) {
        EXPECT_EQ(shown.title, "Fehler in Scriptdatei");
        EXPECT_EQ(shown.buttons, MessageButtons::Ok);
        texts.push_back(shown.text.substr(0, shown.text.find("\n\n")));
    }
    return texts;
}

// The whole texts, place included.
Texts FullBoxes(const RecordingMessageSink& messages) {
    Texts texts;
    for (const auto& shown : messages.shown) texts.push_back(shown.text);
    return texts;
}

struct LineCase {
    const char* name;
    std::string file;
    Texts records;  // the record lines as read
    Texts boxes;
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.name; }

class ScriptLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ScriptLines, YieldTheRecordLinesAndReportMistakes) {
    const LineCase& c = GetParam();
    RecordingMessageSink messages;
    Reader reader(messages);
    std::istringstream file(c.file);
    ASSERT_EQ(reader.Load(file), 1);
    Texts records;
    while (reader.NextRecord()) records.push_back(reader.Line());
    EXPECT_EQ(records, c.records);
    EXPECT_EQ(Boxes(messages), c.boxes);
    EXPECT_EQ(messages.beeps, static_cast<int>(c.boxes.size()));
    EXPECT_EQ(reader.NextRecord(), 0);  // the end stays the end
}

const std::string Long1022(1022, '7');

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLines,
    ::testing::Values(
        LineCase{"EmptyFile", "", {}, {}},
        LineCase{"BlanksOutsideQuotesDropped", "ITEM = 1, 2\r\n", {"ITEM=1,2"}, {}},
        LineCase{"TabBeforeEqualsMakesNoRecord", "ITEM\t=1,2\r\nITEM=\t3\r\n", {"ITEM=\t3"}, {}},
        LineCase{"LowerCaseKeywordIsARecordOfItsOwn", "item=1,2\r\n", {"item=1,2"}, {}},
        LineCase{"SemicolonStartsAComment", "ITEM=5;7\r\n; all comment\r\n", {"ITEM=5"}, {}},
        LineCase{
            "OtherLinesPassedOver", "\r\nKEY=1\r\nLONGER=1\r\n=\r\nITEM=1\r\n", {"ITEM=1"}, {}},
        LineCase{"BlanksInsideQuotesKept", "ITEM=\"a b\",c d\r\n", {"ITEM=\"a b\",cd"}, {}},
        LineCase{"LastRecordWithoutLineEnd", "ITEM=1\r\nITEM=2", {"ITEM=1", "ITEM=2"}, {}},
        LineCase{"ZeroByteEndsALine", Bytes("ITEM=1\0ITEM=2", 13), {"ITEM=1", "ITEM=2"}, {}},
        LineCase{"UnpairedQuoteReportedLineKept",
                 "ITEM=\"ab\r\nITEM=2\r\n",
                 {"ITEM=\"ab", "ITEM=2"},
                 {"Unpaarige Anführungszeichen in String"}},
        LineCase{"CommentHidesAnUnpairedQuote", "ITEM=\"a;b\r\n", {"ITEM=\"a"}, {}},
        // 1022 bytes and the carriage return make 1023, the most a line may take.
        LineCase{
            "LongestLine", "ITEM=" + Long1022.substr(5) + "\r", {"ITEM=" + Long1022.substr(5)}, {}},
        LineCase{"LineTooLongEndsReading",
                 "ITEM=1\r\nITEM=" + Long1022.substr(4) + "\rITEM=3\r",
                 {"ITEM=1"},
                 {"Zeilenlänge überschritten"}},
        // The line feed of a CR LF pair belongs to the line end, not to the next line.
        LineCase{"LineFeedOfALineEndIsNotCounted",
                 "X\r\nITEM=" + Long1022.substr(5) + "\r\n",
                 {"ITEM=" + Long1022.substr(5)},
                 {}},
        LineCase{"LongLineInALineFeedFileEndsReading",
                 "ITEM=1\n" + std::string(1100, 'x') + "\nITEM=2\n",
                 {"ITEM=1"},
                 {"Zeilenlänge überschritten"}},
        // Dropped blanks and comment text count as well.
        LineCase{"DroppedBytesCount",
                 "ITEM=1" + std::string(1016, ' ') + ";\r",
                 {},
                 {"Zeilenlänge überschritten"}}));

// The same lines with every way of ending them: the records, the values and the boxes, with
// the lines they name, are the same whatever the editor wrote.
struct LineEndCase {
    const char* name;
    std::vector<const char*> ends;  // after each line in turn; the last one may be ""
};

void PrintTo(const LineEndCase& c, std::ostream* out) { *out << c.name; }

class ScriptLineEnds : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(ScriptLineEnds, ReadAlike) {
    const std::vector<const char*> lines = {"ITEM=3,4,1,2,3,4", "; a comment",     "",
                                            "ITEM=3,4",         "ITEM = 5, 6, 7", "ITEM=\"a",
                                            "ITEM=9,9,9,9,9,9"};
    const LineEndCase& c = GetParam();
    ASSERT_EQ(c.ends.size(), lines.size());
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) text += std::string(lines[i]) + c.ends[i];

    RecordingMessageSink messages;
    Reader reader(messages, "bahnhof.txt");
    std::istringstream file(text);
    ASSERT_EQ(reader.Load(file), 1);
    std::vector<std::vector<int32_t>> values;
    std::vector<int> numbers;
    while (reader.NextRecord()) {
        numbers.push_back(reader.LineNumber());
        std::vector<int32_t>& record = values.emplace_back();
        for (int k = 0; k < 3; ++k) record.push_back(reader.ReadLong(0, 255));
    }
    EXPECT_EQ(values, (std::vector<std::vector<int32_t>>{
                          {3, 4, 1}, {3, 4, 0}, {5, 6, 7}, {0, 0, 0}, {9, 9, 9}}));
    EXPECT_EQ(numbers, (std::vector<int>{1, 4, 5, 6, 7}));
    // One box a line, the first mistake of each, with the file and the line below it.
    EXPECT_EQ(FullBoxes(messages),
              (Texts{"Fehlender Parameter\n\nbahnhof.txt, Zeile 4",
                     "Unpaarige Anführungszeichen in String\n\nbahnhof.txt, Zeile 6"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptLineEnds,
    ::testing::Values(
        LineEndCase{"CrLf", {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\r\n"}},
        LineEndCase{"Lf", {"\n", "\n", "\n", "\n", "\n", "\n", "\n"}},
        LineEndCase{"Cr", {"\r", "\r", "\r", "\r", "\r", "\r", "\r"}},
        LineEndCase{"Mixed", {"\n", "\r\n", "\r", "\n", "\r\n", "\n", "\r"}},
        LineEndCase{"LfWithoutTheLastEnd", {"\n", "\n", "\n", "\n", "\n", "\n", ""}},
        LineEndCase{"CrLfWithoutTheLastEnd",
                    {"\r\n", "\r\n", "\r\n", "\r\n", "\r\n", "\r\n", ""}}));

// The longest line is as long whatever ends the line before it.
TEST(ScriptLineLength, EveryLineMayBeAsLongWhateverEndsTheOneBefore) {
    for (const char* end : {"\r\n", "\n", "\r"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        for (const std::size_t length : {std::size_t{1022}, std::size_t{1023}}) {
            RecordingMessageSink messages;
            Reader reader(messages);
            const std::string line = "ITEM=" + std::string(length - 5, '7');
            std::istringstream file("X" + std::string(end) + line + end + line + end);
            reader.Load(file);
            int records = 0;
            while (reader.NextRecord()) ++records;
            EXPECT_EQ(records, length == 1022 ? 2 : 0);
            EXPECT_EQ(Boxes(messages),
                      length == 1022 ? Texts{} : Texts{"Zeilenlänge überschritten"});
        }
    }
}

struct LongCase {
    const char* value;  // as it stands after "ITEM="
    int32_t min;
    int32_t max;
    int32_t expected;
    Texts boxes;
};

class ScriptReadLong : public ::testing::TestWithParam<LongCase> {};

void PrintTo(const LongCase& c, std::ostream* out) {
    *out << '"' << c.value << "\" in " << c.min << ".." << c.max;
}

const char* const OutOfRange = "Wert außerhalb des gültigen Bereichs";
const char* const InvalidLong = "Ungültiger Long Wert";
const char* const WrongType = "Falscher Tokentyp";
const char* const Missing = "Fehlender Parameter";

TEST_P(ScriptReadLong, ConvertsChecksAndFallsBack) {
    const LongCase& c = GetParam();
    RecordingMessageSink messages;
    Reader reader(messages);
    std::istringstream file(std::string("ITEM=") + c.value + "\r\n");
    reader.Load(file);
    ASSERT_EQ(reader.NextRecord(), 1);
    EXPECT_EQ(reader.ReadLong(c.min, c.max), c.expected);
    EXPECT_EQ(Boxes(messages), c.boxes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScriptReadLong,
    ::testing::Values(
        LongCase{"42", 0, 63, 42, {}}, LongCase{"64", 0, 63, 0, {OutOfRange}},
        LongCase{"-5", 0, 63, 0, {OutOfRange}}, LongCase{"-5", -10, 10, -5, {}},
        LongCase{"0x3F", 0, 63, 63, {}}, LongCase{"0X3f", 0, 63, 63, {}},
        LongCase{"0x01", 0, 63, 1, {}}, LongCase{"0x1", 0, 63, 0, {InvalidLong}},
        LongCase{"abc", 0, 63, 0, {WrongType}}, LongCase{"\"7\"", 0, 63, 0, {WrongType}},
        LongCase{"1.5", 0, 63, 0, {InvalidLong}}, LongCase{"12a", 0, 63, 0, {InvalidLong}},
        // No second box when 0 lies outside the range; the result stays inside it.
        LongCase{"12a", 7, 63, 7, {InvalidLong}},
        LongCase{"1\"x\"", 0, 63, 0, {"Ungültiger Token"}}, LongCase{"", 0, 63, 0, {Missing}},
        // The line's second mistake (0 outside the range) gets no box of its own.
        LongCase{"", 7, 63, 7, {Missing}},
        // Equal bounds check nothing.
        LongCase{"5", 5, 5, 5, {}}, LongCase{"300", 5, 5, 300, {}},
        // Blanks are gone before the number is read.
        LongCase{"1 2", 0, 63, 12, {}},
        // A minus sign further on adds no digit; a lone one reads as 0.
        LongCase{"5-3", -100, 100, 53, {}}, LongCase{"-", 0, 63, 0, {}},
        // Past 32 bits a number stays at the nearest end; nothing wraps round.
        LongCase{"2147483647", 0, 0, INT32_MAX, {}}, LongCase{"2147483648", 0, 0, INT32_MAX, {}},
        LongCase{"99999999999999999999999999", 0, 0, INT32_MAX, {}},
        LongCase{"-2147483648", 0, 0, INT32_MIN, {}},
        LongCase{"-99999999999999999999999999", 0, 0, INT32_MIN, {}},
        LongCase{"0xFFFFFFFFFFFFFFFFFF", 0, 0, INT32_MAX, {}},
        LongCase{"0x100000000", 0, 255, 0, {OutOfRange}}));

TEST(ScriptTokens, MissingValuesQuotedCommasAndTypes) {
    RecordingMessageSink messages;
    Reader reader(messages);
    std::istringstream file(
        "ITEM=1,,3\r\n"
        "NAME=\"a,b\",7,\"x\"\"y\",Wort,\xC4rger,\"open\r\n");
    reader.Load(file);

    ASSERT_EQ(reader.NextRecord(), 1);
    EXPECT_EQ(reader.Keyword(), "ITEM");
    EXPECT_EQ(reader.ReadLong(0, 9), 1);
    EXPECT_EQ(reader.ReadLong(0, 9), 0);
    EXPECT_EQ(reader.ReadLong(0, 9), 3);
    EXPECT_EQ(Boxes(messages), Texts{Missing});

    ASSERT_EQ(reader.NextRecord(), 1);
    EXPECT_EQ(reader.Keyword(), "NAME");
    const struct {
        Reader::TokenType type;
        const char* text;
    } tokens[] = {{Reader::TokenString, "a,b"}, {Reader::TokenNumber, "7"},
                  {Reader::TokenString, "x"},   {Reader::TokenString, "y"},
                  {Reader::TokenWord, "Wort"},  {Reader::TokenWord, "\xC4rger"},
                  {Reader::TokenString, "open"}};
    for (const auto& token : tokens) {
        EXPECT_EQ(reader.NextToken(token.type), 1) << token.text;
        EXPECT_EQ(reader.Token(), token.text);
        EXPECT_EQ(reader.Type(), token.type);
    }
    EXPECT_EQ(reader.NextToken(Reader::TokenWord), 0);
    EXPECT_EQ(reader.Type(), Reader::TokenNone);
    // The second line's missing value is its second mistake: no box of its own.
    EXPECT_EQ(Boxes(messages), (Texts{Missing, "Unpaarige Anführungszeichen in String"}));
}

TEST(ScriptTokens, WrongTypeEmptiesTheTokenAndMovesOn) {
    RecordingMessageSink messages;
    Reader reader(messages);
    std::istringstream file("ITEM=abc,5\r\n");
    reader.Load(file);
    ASSERT_EQ(reader.NextRecord(), 1);
    EXPECT_EQ(reader.NextToken(Reader::TokenNumber), 0);
    EXPECT_EQ(reader.Token(), "");
    EXPECT_EQ(reader.ReadLong(0, 9), 5);
    EXPECT_EQ(Boxes(messages), Texts{WrongType});
}

TEST(ScriptErrors, AFileFullOfMistakesShowsABoundedNumberOfBoxes) {
    RecordingMessageSink messages;
    Reader reader(messages);
    std::string text;
    for (int i = 0; i < 40; ++i) text += "ITEM=x," + std::to_string(i) + "\r\n";
    std::istringstream file(text);
    reader.Load(file);
    std::vector<int32_t> values;
    while (reader.NextRecord()) {
        reader.ReadLong(0, 100);
        values.push_back(reader.ReadLong(0, 100));
    }
    // Every record is still read.
    ASSERT_EQ(values.size(), 40u);
    EXPECT_EQ(values.back(), 39);

    const Texts boxes = Boxes(messages);
    ASSERT_EQ(boxes.size(), static_cast<std::size_t>(Reader::MaxErrorBoxes + 1));
    EXPECT_EQ(boxes[Reader::MaxErrorBoxes - 1], WrongType);
    EXPECT_EQ(boxes.back(), "Weitere Fehler in dieser Datei werden nicht angezeigt.");
    EXPECT_EQ(messages.shown.back().icon, MessageIcon::Information);
    EXPECT_EQ(messages.shown.front().icon, MessageIcon::Error);
    EXPECT_EQ(reader.ErrorBoxesShown(), Reader::MaxErrorBoxes + 1);
}

// A file whose reads fail after the first piece.
class FailingBuffer : public std::streambuf {
public:
    explicit FailingBuffer(std::string text) : text_(std::move(text)) {}

protected:
    pos_type seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode) override {
        const std::size_t base = dir == std::ios::end   ? text_.size()
                                 : dir == std::ios::cur ? position_
                                                        : 0;
        position_ = base + static_cast<std::size_t>(offset);
        return static_cast<pos_type>(position_);
    }
    pos_type seekpos(pos_type position, std::ios::openmode) override {
        position_ = static_cast<std::size_t>(position);
        return position;
    }
    std::streamsize xsgetn(char* out, std::streamsize count) override {
        if (position_ >= 512) throw std::runtime_error("device gone");
        text_.copy(out, static_cast<std::size_t>(count), position_);
        position_ += static_cast<std::size_t>(count);
        return count;
    }

private:
    std::string text_;
    std::size_t position_ = 0;
};

TEST(ScriptLoad, AReadErrorKeepsWhatWasRead) {
    std::string text = "ITEM=1\r";
    text += std::string(505, ' ') + "\rITEM=2\r";
    FailingBuffer buffer(text);
    std::istream file(&buffer);
    RecordingMessageSink messages;
    Reader reader(messages);
    EXPECT_EQ(reader.Load(file), 1);
    Texts records;
    while (reader.NextRecord()) records.push_back(reader.Line());
    EXPECT_EQ(records, Texts{"ITEM=1"});
    EXPECT_EQ(Boxes(messages), Texts{"Fehler beim Lesen von Script"});
}

}  // namespace
