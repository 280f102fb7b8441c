// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class MessageSink;

// Reads a text file of record lines "KEYW=value,value,..." one record at a time, and the values
// of the current record one token at a time with type and range checks. Lines end in CR LF, LF
// or CR, mixed as they come, the last one with or without an end. A mistake is shown at once
// in a box titled "Fehler in Scriptdatei", with the file's name and the line's number below the
// text, at most one box a line; reading goes on with a fallback value, so a file with mistakes
// still yields every record that can be read. What a keyword means and which values it takes
// is the caller's business.
class CScriptReader {
public:
    enum TokenType { TokenNone = 0, TokenString = 1, TokenNumber = 2, TokenWord = 3 };

    static constexpr const char* ErrorTitle = "Fehler in Scriptdatei";
    static constexpr const char* OutOfMemoryText = "Zu wenig Speicher";
    static constexpr const char* ReadFailedText = "Fehler beim Lesen von Script";
    static constexpr const char* LineTooLongText = "Zeilenlänge überschritten";
    static constexpr const char* UnpairedQuotesText = "Unpaarige Anführungszeichen in String";
    static constexpr const char* MissingParameterText = "Fehlender Parameter";
    static constexpr const char* InvalidTokenText = "Ungültiger Token";
    static constexpr const char* WrongTokenTypeText = "Falscher Tokentyp";
    static constexpr const char* InvalidLongText = "Ungültiger Long Wert";
    static constexpr const char* OutOfRangeText = "Wert außerhalb des gültigen Bereichs";
    // A damaged or binary file could raise hundreds of errors, one modal box each. After this
    // many boxes one last box says so, and the rest of the file is read without boxes.
    static constexpr int MaxErrorBoxes = 10;
    static constexpr const char* FurtherErrorsHiddenText =
        "Weitere Fehler in dieser Datei werden nicht angezeigt.";

    // Bytes a line may take, its ending byte and every dropped byte included, minus one.
    static constexpr std::size_t LineBytes = 1024;
    // Zero bytes behind the data, so that a last line without an end is ended all the same.
    static constexpr std::size_t ZeroTail = 512;

    // sourceName (the file's name, without its folder) is shown in the boxes; may be empty.
    explicit CScriptReader(MessageSink& messages, std::string sourceName = {});

    // Reads the whole file into memory from its start. 0 only when the memory cannot be had;
    // a read error is reported and what was read so far is kept. The file is neither opened
    // nor closed here.
    int Load(std::istream& file);
    // 1 when a record line (a four-character keyword and "=") is current, 0 at the end of the
    // data or after a line that is too long, which ends reading.
    int NextRecord();
    // The first four characters of the current record.
    std::string Keyword() const;
    // 1 when the next value is of the expected type; 0 otherwise, with the token empty.
    int NextToken(TokenType expected);
    // The next value as a number, decimal or "0x" hexadecimal. When max > min a value outside
    // min..max is reported and min is returned, so the result always lies in min..max. A
    // value that is no number reads as 0 (as min when 0 is outside the range).
    int32_t ReadLong(int32_t min, int32_t max);
    void ReportError(const char* text);

    // The current line as read: blanks outside quotes and comments dropped.
    const char* Line() const { return line_.data(); }
    // The number of the current line in the file, counting from 1 as an editor does; 0 before
    // the first line is read.
    int LineNumber() const { return lineNumber_; }
    const std::string& Token() const { return token_; }
    TokenType Type() const { return type_; }
    // Boxes shown so far, the last one saying that further errors are hidden included.
    int ErrorBoxesShown() const { return boxesShown_; }

private:
    bool ReadLine();
    // "name, Zeile n" for the boxes: what there is of it.
    std::string Location() const;

    MessageSink& messages_;
    std::vector<char> data_;  // file contents followed by ZeroTail zero bytes
    std::size_t length_ = 0;  // file length as the file told it
    std::size_t position_ = 0;
    bool ended_ = false;  // a line was too long: no more records
    std::array<char, LineBytes> line_{};
    std::size_t lineUsed_ = 0;  // bytes of line_ that may not be zero
    std::size_t column_ = 0;
    std::string token_;
    TokenType type_ = TokenNone;
    std::string sourceName_;
    int lineNumber_ = 0;
    int nextLineNumber_ = 1;  // of the line that starts at position_
    // Lines with a mistake so far, and the last of them: its further mistakes get no box.
    int linesWithErrors_ = 0;
    int lastErrorLine_ = -1;
    int boxesShown_ = 0;
};
