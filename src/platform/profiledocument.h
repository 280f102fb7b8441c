// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "profilenameset.h"

// One profile file held in memory as its lines. Lines that are not touched keep their bytes, so
// comments, unknown lines and other sections survive a rewrite byte for byte.
//
// Which encoding and which line end a new line gets is worked out from the lines the document
// holds at the time of the change, the same way every time, so a series of changes made in
// memory gives the same bytes as the same changes made one at a time through the file:
// - A file with a UTF-8 byte order mark, or with a line that is UTF-8 and not plain ASCII, is a
//   UTF-8 file. Else a file with a line that is not valid UTF-8 is a code page 1252 file. Else
//   (plain ASCII, or a new file) the line ends decide: mostly CR LF means a file from Windows and
//   code page 1252, otherwise UTF-8 without a mark.
// - New lines end in CR LF when most lines do, else in LF (so a new file gets LF).
// - An encoding once kept (KeepEncoding) wins over all of this.
// A line is read as UTF-8 when it is valid UTF-8, else as code page 1252. (A code page 1252 line
// that happens to be valid UTF-8, such as "Ã¼", is read as UTF-8; real names never look so.)
class ProfileDocument {
public:
    enum class Encoding { Utf8, Cp1252 };

    static ProfileDocument Parse(std::string_view bytes);
    std::string Serialize() const;

    // The trimmed value of the first key of that name in the first section of that name.
    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    // The same, straight from the file's bytes without building a document: a read goes to the
    // file every time, so it must not cost more than one pass over it.
    static std::optional<std::string> ValueIn(std::string_view bytes, std::string_view section,
                                              std::string_view key);
    // For each named section, the keys of the first section of that name in file order: each
    // key's folded name and its trimmed value; empty when there is no such section. One pass
    // over the document for all of them.
    using KeyValues = std::vector<std::pair<std::string, std::string>>;
    std::vector<KeyValues> SectionKeys(const ProfileNameSet& sections) const;
    // The folded names of the sections, in file order, a name that repeats once.
    std::vector<std::string> SectionNames() const;

    // Each returns true when the document changed. The names must be valid (IsValidSectionName,
    // IsValidKeyName); line breaks in a value become blanks, so a value stays one line.
    bool SetValue(std::string_view section, std::string_view key, std::string_view value);
    // Several keys of one section, with the same result as one SetValue for each in turn; the
    // section is looked up once.
    using KeyValueList = std::vector<std::pair<std::string_view, std::string>>;
    bool SetValues(std::string_view section, const KeyValueList& values);
    // Deletes every key of that name in the first section of that name.
    bool DeleteKey(std::string_view section, std::string_view key);
    // The same for several keys in several sections, in one pass, with the same result as one
    // call for each.
    bool DeleteKeys(const ProfileNameSet& sections, const ProfileNameSet& keys);
    // Deletes every section of that name with all its lines.
    bool DeleteSection(std::string_view section);

    static bool IsValidSectionName(std::string_view section);
    static bool IsValidKeyName(std::string_view key);

    // The encoding a new line gets now.
    Encoding NewLineEncoding() const;
    // From now on every new line gets this encoding, whatever lines come and go: a file read as
    // UTF-8 stays UTF-8 even when the lines that showed it are deleted and written anew.
    void KeepEncoding(Encoding encoding) { keptEncoding_ = encoding; }

private:
    enum class LineKind { Other, Section, Key };
    enum class TextKind { Ascii, Utf8, Cp1252 };

    struct Line {
        std::string bytes;  // without the line end
        std::string end;    // "\r\n", "\n", or "" for a last line without one
        LineKind kind = LineKind::Other;
        TextKind text = TextKind::Ascii;
        std::string foldedName;  // of a section or key line
    };

    // Lines before the first section header live in a section without a header.
    struct Section {
        std::optional<Line> header;
        std::vector<Line> lines;
    };

    struct Classified {
        LineKind kind = LineKind::Other;
        std::string_view name;  // of a section or key, within the decoded text
    };
    static Classified Classify(std::string_view decoded);
    // The line's text as UTF-8, in `scratch` when it had to be converted from code page 1252.
    static std::string_view Decoded(std::string_view bytes, TextKind text, std::string& scratch);
    static TextKind TextKindOf(std::string_view bytes);
    static Line MakeLine(std::string bytes, std::string end);
    Line NewLine(std::string_view text, bool cp1252, const std::string& end) const;
    bool WritesCp1252() const;
    std::string NewLineEnd() const;
    void Count(const Line& line, int delta);
    void SetLineEnd(Line& line, const std::string& end);
    Line* LastLine();
    std::size_t FindSection(const std::string& foldedSection) const;
    // SetValue's two cases: a section that is not there yet, and a key of a section that is.
    void AddSection(std::string_view name, std::string_view keyName, const std::string& value,
                    bool cp1252, const std::string& end);
    bool SetKeyIn(Section& target, std::string_view keyName, const std::string& value,
                  bool cp1252, const std::string& end);
    // For each section of the document, the position in `sections` of the name it is the first
    // section of; -1 for the others.
    std::vector<int> FirstSectionsOf(const ProfileNameSet& sections) const;

    bool byteOrderMark_ = false;
    std::optional<Encoding> keptEncoding_;
    std::vector<Section> sections_{1};
    // Counts that decide the encoding and line end of new lines.
    int utf8Lines_ = 0;
    int cp1252Lines_ = 0;
    int crLfEnds_ = 0;
    int lfEnds_ = 0;
};
