// SPDX-License-Identifier: GPL-3.0-or-later
#include "scriptreader.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <limits>
#include <new>
#include <stdexcept>
#include <utility>

#include "messagesink.h"

namespace {

// The file is read in pieces of this size.
constexpr std::size_t ReadPiece = 512;
// Where the keyword's equals sign stands, and where the values begin.
constexpr std::size_t EqualsColumn = 4;
constexpr std::size_t FirstValueColumn = 5;

// Magnitudes stop growing here: one past the largest positive value, so that the most negative
// 32-bit value still reads exactly and nothing longer can overflow while digits are added.
constexpr int64_t MagnitudeLimit = int64_t{1} << 31;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

CScriptReader::CScriptReader(MessageSink& messages, std::string sourceName)
    : messages_(messages), sourceName_(std::move(sourceName)) {}

int CScriptReader::Load(std::istream& file) {
    file.clear();
    file.seekg(0, std::ios::end);
    const std::streamoff told = file.tellg();
    const bool lengthKnown = told >= 0;
    length_ = lengthKnown ? static_cast<std::size_t>(told) : 0;
    try {
        data_.assign(length_ + ZeroTail, 0);
    } catch (const std::bad_alloc&) {
        data_.clear();
        length_ = 0;
        ReportError(OutOfMemoryText);
        return 0;
    } catch (const std::length_error&) {
        data_.clear();
        length_ = 0;
        ReportError(OutOfMemoryText);
        return 0;
    }
    position_ = 0;
    ended_ = false;
    lineNumber_ = 0;
    nextLineNumber_ = 1;
    if (!lengthKnown) {
        ReportError(ReadFailedText);
        return 1;
    }

    file.clear();
    file.seekg(0);
    // Never more than the length told, so a file that grows meanwhile cannot run past the
    // block; one that shrinks leaves zeros, which end lines like any zero byte.
    std::size_t got = 0;
    while (got < length_) {
        const std::size_t want = std::min(ReadPiece, length_ - got);
        file.read(data_.data() + got, static_cast<std::streamsize>(want));
        const auto read = static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0));
        got += read;
        if (file.bad()) {
            ReportError(ReadFailedText);
            break;
        }
        if (read < want) break;
    }
    return 1;
}

bool CScriptReader::ReadLine() {
    // Cleared to zeros; past the last line's end the buffer is zero already, which keeps a
    // file of many short lines (or zero bytes) from clearing the whole buffer for each.
    std::fill_n(line_.begin(), lineUsed_ + 1, '\0');
    lineUsed_ = 0;
    if (data_.empty()) return false;
    lineNumber_ = nextLineNumber_;
    bool comment = false;
    int quotes = 0;
    std::size_t taken = 0;
    std::size_t length = 0;
    for (;;) {
        // The zero at offset length_ is still taken, so a last line without an end counts.
        if (position_ > length_) return false;
        const char c = data_[position_++];
        ++taken;
        if (taken >= LineBytes) {
            ReportError(LineTooLongText);
            ended_ = true;
            return false;
        }
        if (c == '\r' || c == '\n') {
            // CR LF is one line end.
            if (c == '\r' && position_ < length_ && data_[position_] == '\n') ++position_;
            ++nextLineNumber_;
            break;
        }
        // A zero byte ends a line too, but not the editor's line: the number stays.
        if (c == '\0') break;
        if (c == ';') comment = true;  // also inside quotes
        if (comment) continue;
        if (c == '"') {
            ++quotes;
        } else if (c == ' ' && quotes % 2 == 0) {
            continue;
        }
        line_[length++] = c;  // at most LineBytes - 2 bytes stay, so the end fits
        lineUsed_ = length;
    }
    line_[length] = '\0';
    lineUsed_ = length;
    if (!comment && quotes % 2 != 0) ReportError(UnpairedQuotesText);
    return true;
}

int CScriptReader::NextRecord() {
    if (ended_) return 0;
    while (ReadLine()) {
        // Nothing but a line's end is zero, so four keyword characters stand before it.
        if (line_[EqualsColumn] == '=') {
            column_ = FirstValueColumn;
            return 1;
        }
    }
    return 0;
}

std::string CScriptReader::Keyword() const { return std::string(line_.data(), EqualsColumn); }

int CScriptReader::NextToken(TokenType expected) {
    token_.clear();
    type_ = TokenNone;
    if (line_[column_] == ',') ++column_;
    const char first = line_[column_];
    if (first == '\0' || first == ',') {
        ReportError(MissingParameterText);
        return 0;
    }

    std::size_t start = column_;
    if (first == '"') {
        type_ = TokenString;
        ++start;
    } else if (first == '-' || first == '.' || IsDigit(first)) {
        type_ = TokenNumber;
    } else {
        type_ = TokenWord;
    }

    // Every line ends in a zero inside the buffer, so each scan stops.
    std::size_t end = start;
    if (type_ == TokenString) {
        while (line_[end] != '\0' && line_[end] != '"') ++end;
    } else {
        while (line_[end] != '\0' && line_[end] != ',' && line_[end] != '"') ++end;
        if (line_[end] == '"') {
            ReportError(InvalidTokenText);
            type_ = TokenNone;
            column_ = end;
            return 0;
        }
    }
    token_.assign(line_.data() + start, end - start);
    column_ = end;
    if (type_ == TokenString && line_[end] == '"') ++column_;

    if (type_ != expected) {
        ReportError(WrongTokenTypeText);
        token_.clear();
        return 0;
    }
    return 1;
}

int32_t CScriptReader::ReadLong(int32_t min, int32_t max) {
    int64_t value = 0;
    if (NextToken(TokenNumber)) {
        std::string text = token_;
        std::transform(text.begin(), text.end(), text.begin(), Upper);
        const bool hexadecimal = text.size() > 3 && text[0] == '0' && text[1] == 'X';
        const char* const valid = hexadecimal ? "0123456789ABCDEF" : "-0123456789";
        const int64_t base = hexadecimal ? 16 : 10;
        for (std::size_t i = hexadecimal ? 2 : 0; i < text.size(); ++i) {
            const char* found = std::strchr(valid, text[i]);
            if (found == nullptr) {
                // 0 without a second box; the one caller whose range leaves 0 out gets min,
                // so the result always lies in the range asked for.
                ReportError(InvalidLongText);
                return max > min && (0 > max || 0 < min) ? min : 0;
            }
            // Only a leading minus sign means anything; one further on adds no digit.
            if (*found == '-') continue;
            value =
                std::min(value * base + (found - valid - (hexadecimal ? 0 : 1)), MagnitudeLimit);
        }
        if (!hexadecimal && text[0] == '-') value = -value;
        // Beyond 32 bits a number stays at the nearest end instead of wrapping round.
        value = std::min<int64_t>(value, std::numeric_limits<int32_t>::max());
    }
    auto result = static_cast<int32_t>(value);
    if (max > min && (result > max || result < min)) {
        ReportError(OutOfRangeText);
        result = min;
    }
    return result;
}

void CScriptReader::ReportError(const char* text) {
    // One box a line: a line with one mistake often has several (every value after a missing
    // one), and the first says what to mend. Mistakes before any line (the whole file) count
    // as a line of their own.
    if (lineNumber_ == lastErrorLine_) return;
    lastErrorLine_ = lineNumber_;
    ++linesWithErrors_;
    if (linesWithErrors_ > MaxErrorBoxes + 1) return;
    const bool last = linesWithErrors_ == MaxErrorBoxes + 1;
    std::string shown = last ? FurtherErrorsHiddenText : text;
    const std::string where = Location();
    if (!last && !where.empty()) shown += "\n\n" + where;
    messages_.Beep();
    messages_.ShowMessage(shown, ErrorTitle, last ? MessageIcon::Information : MessageIcon::Error,
                          MessageButtons::Ok);
    ++boxesShown_;
}

std::string CScriptReader::Location() const {
    std::string where = sourceName_;
    if (lineNumber_ > 0) {
        if (!where.empty()) where += ", ";
        where += "Zeile " + std::to_string(lineNumber_);
    }
    return where;
}
