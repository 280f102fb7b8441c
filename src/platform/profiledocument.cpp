// SPDX-License-Identifier: GPL-3.0-or-later
#include "profiledocument.h"

#include <algorithm>

#include "profiletext.h"

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A value is written on one line: each line break (CR LF, CR or LF) becomes one blank.
std::string FlattenLineBreaks(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The key name as the line spells it, and the value, both trimmed, from a key line's text.
std::string_view KeyNameOf(std::string_view text) {
    const std::string_view trimmed = TrimBlanks(text);
    return TrimBlanks(trimmed.substr(0, trimmed.find('=')));
}

std::string_view ValueOf(std::string_view text) {
    return TrimBlanks(text.substr(text.find('=') + 1));
}

}  // namespace

ProfileDocument ProfileDocument::Parse(std::string_view bytes) {
    ProfileDocument document;
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        document.byteOrderMark_ = true;
        bytes.remove_prefix(kByteOrderMark.size());
    }
    // The sections counted first, so the list of them is allocated once.
    std::size_t headers = 0;
    for (std::size_t start = 0; start < bytes.size();) {
        const std::size_t first = bytes.find_first_not_of(" \t\r\v\f", start);
        if (first != std::string_view::npos && bytes[first] == '[') ++headers;
        const std::size_t newline = bytes.find('\n', start);
        start = newline == std::string_view::npos ? bytes.size() : newline + 1;
    }
    document.sections_.reserve(headers + 1);
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        const std::size_t newline = bytes.find('\n', pos);
        std::string_view content;
        std::string_view end;
        if (newline == std::string_view::npos) {
            content = bytes.substr(pos);
            pos = bytes.size();
        } else {
            content = bytes.substr(pos, newline - pos);
            end = "\n";
            if (!content.empty() && content.back() == '\r') {
                content.remove_suffix(1);
                end = "\r\n";
            }
            pos = newline + 1;
        }
        Line line = MakeLine(std::string(content), std::string(end));
        document.Count(line, +1);
        if (line.kind == LineKind::Section) {
            document.sections_.push_back(Section{std::move(line), {}});
        } else {
            document.sections_.back().lines.push_back(std::move(line));
        }
    }
    return document;
}

std::string ProfileDocument::Serialize() const {
    std::size_t size = byteOrderMark_ ? kByteOrderMark.size() : 0;
    for (const Section& section : sections_) {
        if (section.header) size += section.header->bytes.size() + section.header->end.size();
        for (const Line& line : section.lines) size += line.bytes.size() + line.end.size();
    }
    std::string out;
    out.reserve(size);
    if (byteOrderMark_) out += kByteOrderMark;
    for (const Section& section : sections_) {
        if (section.header) out.append(section.header->bytes).append(section.header->end);
        for (const Line& line : section.lines) out.append(line.bytes).append(line.end);
    }
    return out;
}

std::optional<std::string> ProfileDocument::Value(std::string_view section,
                                                  std::string_view key) const {
    const std::size_t index = FindSection(FoldName(TrimBlanks(section)));
    if (index == std::string::npos) return std::nullopt;
    const std::string foldedKey = FoldName(TrimBlanks(key));
    for (const Line& line : sections_[index].lines) {
        if (line.kind == LineKind::Key && line.foldedName == foldedKey) {
            std::string scratch;
            return std::string(ValueOf(Decoded(line.bytes, line.text, scratch)));
        }
    }
    return std::nullopt;
}

std::optional<std::string> ProfileDocument::ValueIn(std::string_view bytes,
                                                    std::string_view section,
                                                    std::string_view key) {
    const std::string foldedSection = FoldName(TrimBlanks(section));
    const std::string foldedKey = FoldName(TrimBlanks(key));
    if (bytes.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        bytes.remove_prefix(kByteOrderMark.size());
    }
    bool inSection = false;
    std::string scratch;
    for (std::size_t pos = 0; pos < bytes.size();) {
        // A CR before the LF needs no cutting off: it is a blank, and blanks do not count.
        std::size_t newline = bytes.find('\n', pos);
        if (newline == std::string_view::npos) newline = bytes.size();
        const std::string_view content = bytes.substr(pos, newline - pos);
        pos = newline + 1;

        const std::string_view decoded = Decoded(content, TextKindOf(content), scratch);
        const Classified line = Classify(decoded);
        if (line.kind == LineKind::Section) {
            // Only the first section of the name counts.
            if (inSection) return std::nullopt;
            inSection = EqualsFolded(line.name, foldedSection);
        } else if (inSection && line.kind == LineKind::Key && EqualsFolded(line.name, foldedKey)) {
            return std::string(ValueOf(decoded));
        }
    }
    return std::nullopt;
}

std::vector<int> ProfileDocument::FirstSectionsOf(const ProfileNameSet& sections) const {
    std::vector<int> found(sections_.size(), -1);
    std::vector<bool> taken(sections.Size(), false);
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        const int position = sections.PositionOf(sections_[i].header->foldedName);
        // Only the first section of a name counts; a name asked for twice gets the answer at
        // its first position.
        if (position < 0 || taken[position]) continue;
        taken[position] = true;
        found[i] = position;
    }
    return found;
}

std::vector<ProfileDocument::KeyValues> ProfileDocument::SectionKeys(
    const ProfileNameSet& sections) const {
    std::vector<KeyValues> keys(sections.Size());
    const std::vector<int> found = FirstSectionsOf(sections);
    std::string scratch;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        if (found[i] < 0) continue;
        for (const Line& line : sections_[i].lines) {
            if (line.kind != LineKind::Key) continue;
            keys[found[i]].emplace_back(
                line.foldedName, std::string(ValueOf(Decoded(line.bytes, line.text, scratch))));
        }
    }
    return keys;
}

std::vector<std::string> ProfileDocument::SectionNames() const {
    std::vector<std::string> names;
    for (const Section& section : sections_) {
        if (!section.header) continue;
        const std::string& name = section.header->foldedName;
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

bool ProfileDocument::SetValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    return SetValues(section, {{key, std::string(value)}});
}

bool ProfileDocument::SetValues(std::string_view section, const KeyValueList& values) {
    const std::string_view sectionName = TrimBlanks(section);
    std::size_t index = FindSection(FoldName(sectionName));
    // Room for every key at once: a definition's thirty keys would otherwise grow the section's
    // lines several times over. Growing at least twofold keeps single writes from reallocating
    // at every one.
    if (index != std::string::npos) {
        std::vector<Line>& lines = sections_[index].lines;
        if (lines.capacity() < lines.size() + values.size()) {
            lines.reserve(std::max(lines.size() + values.size(), 2 * lines.capacity()));
        }
    }
    bool changed = false;
    for (const auto& [key, value] : values) {
        // Encoding and line end come from the document as it stands before each change.
        const bool cp1252 = WritesCp1252();
        const std::string end = NewLineEnd();
        const std::string_view keyName = TrimBlanks(key);
        const std::string flatValue = FlattenLineBreaks(value);
        if (index == std::string::npos) {
            AddSection(sectionName, keyName, flatValue, cp1252, end);
            index = sections_.size() - 1;
            changed = true;
        } else if (SetKeyIn(sections_[index], keyName, flatValue, cp1252, end)) {
            changed = true;
        }
    }
    return changed;
}

void ProfileDocument::AddSection(std::string_view name, std::string_view keyName,
                                 const std::string& value, bool cp1252, const std::string& end) {
    // A new section goes to the end, after a blank line.
    if (Line* last = LastLine()) {
        if (last->end.empty()) SetLineEnd(*last, end);
        if (!TrimBlanks(last->bytes).empty()) {
            Line blank = MakeLine({}, end);
            Count(blank, +1);
            sections_.back().lines.push_back(std::move(blank));
        }
    }
    Section added;
    added.header = NewLine("[" + std::string(name) + "]", cp1252, end);
    Count(*added.header, +1);
    added.lines.push_back(NewLine(std::string(keyName) + "=" + value, cp1252, end));
    Count(added.lines.back(), +1);
    sections_.push_back(std::move(added));
}

bool ProfileDocument::SetKeyIn(Section& target, std::string_view keyName,
                               const std::string& value, bool cp1252, const std::string& end) {
    const std::string foldedKey = FoldName(keyName);
    std::size_t afterLastKey = 0;
    for (std::size_t i = 0; i < target.lines.size(); ++i) {
        Line& line = target.lines[i];
        if (line.kind != LineKind::Key) continue;
        if (line.foldedName == foldedKey) {
            // The key keeps the spelling the file gave it.
            std::string scratch;
            const std::string_view text = Decoded(line.bytes, line.text, scratch);
            Line replacement = NewLine(std::string(KeyNameOf(text)) + "=" + value, cp1252, line.end);
            if (replacement.bytes == line.bytes) return false;
            Count(line, -1);
            line = std::move(replacement);
            Count(line, +1);
            return true;
        }
        afterLastKey = i + 1;
    }
    // A new key goes after the section's last key, so blank lines and comments that lead into
    // the next section stay where they are.
    Line& before = afterLastKey == 0 ? *target.header : target.lines[afterLastKey - 1];
    if (before.end.empty()) SetLineEnd(before, end);
    Line added = NewLine(std::string(keyName) + "=" + value, cp1252, end);
    Count(added, +1);
    target.lines.insert(target.lines.begin() + static_cast<std::ptrdiff_t>(afterLastKey),
                        std::move(added));
    return true;
}

bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
    const std::size_t index = FindSection(FoldName(TrimBlanks(section)));
    if (index == std::string::npos) return false;
    const std::string foldedKey = FoldName(TrimBlanks(key));
    std::vector<Line>& lines = sections_[index].lines;
    bool changed = false;
    for (std::size_t i = lines.size(); i-- > 0;) {
        if (lines[i].kind == LineKind::Key && lines[i].foldedName == foldedKey) {
            Count(lines[i], -1);
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
        }
    }
    return changed;
}

bool ProfileDocument::DeleteKeys(const ProfileNameSet& sections, const ProfileNameSet& keys) {
    const std::vector<int> found = FirstSectionsOf(sections);
    bool changed = false;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        if (found[s] < 0) continue;
        std::vector<Line>& lines = sections_[s].lines;
        // One pass that closes up the kept lines, instead of an erase for each deleted one.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == LineKind::Key && keys.PositionOf(lines[i].foldedName) >= 0) {
                Count(lines[i], -1);
                continue;
            }
            if (kept != i) lines[kept] = std::move(lines[i]);
            ++kept;
        }
        if (kept == lines.size()) continue;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(kept), lines.end());
        changed = true;
    }
    return changed;
}

bool ProfileDocument::DeleteSection(std::string_view section) {
    const std::string folded = FoldName(TrimBlanks(section));
    bool changed = false;
    for (std::size_t i = sections_.size(); i-- > 1;) {
        if (sections_[i].header->foldedName != folded) continue;
        Count(*sections_[i].header, -1);
        for (const Line& line : sections_[i].lines) Count(line, -1);
        sections_.erase(sections_.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    return changed;
}

bool ProfileDocument::IsValidSectionName(std::string_view section) {
    return !TrimBlanks(section).empty() && section.find_first_of("\r\n]") == std::string::npos;
}

bool ProfileDocument::IsValidKeyName(std::string_view key) {
    // A key that began with '[' or ';' would read back as a section or a comment.
    const std::string_view trimmed = TrimBlanks(key);
    return !trimmed.empty() && trimmed.front() != '[' && trimmed.front() != ';' &&
           key.find_first_of("\r\n=") == std::string::npos;
}

ProfileDocument::TextKind ProfileDocument::TextKindOf(std::string_view bytes) {
    if (IsAscii(bytes)) return TextKind::Ascii;
    return IsValidUtf8(bytes) ? TextKind::Utf8 : TextKind::Cp1252;
}

std::string_view ProfileDocument::Decoded(std::string_view bytes, TextKind text,
                                          std::string& scratch) {
    if (text != TextKind::Cp1252) return bytes;
    scratch = Cp1252ToUtf8(bytes);
    return scratch;
}

ProfileDocument::Classified ProfileDocument::Classify(std::string_view decoded) {
    Classified result;
    const std::string_view trimmed = TrimBlanks(decoded);
    if (!trimmed.empty() && trimmed.front() == '[') {
        const std::size_t close = trimmed.find(']');
        if (close != std::string_view::npos) {
            result.kind = LineKind::Section;
            result.name = TrimBlanks(trimmed.substr(1, close - 1));
        }
    } else if (!trimmed.empty() && trimmed.front() != ';' &&
               trimmed.find('=') != std::string_view::npos) {
        const std::string_view name = KeyNameOf(trimmed);
        if (!name.empty()) {
            result.kind = LineKind::Key;
            result.name = name;
        }
    }
    return result;
}

ProfileDocument::Line ProfileDocument::MakeLine(std::string bytes, std::string end) {
    Line line;
    line.text = TextKindOf(bytes);
    std::string scratch;
    const Classified classified = Classify(Decoded(bytes, line.text, scratch));
    line.kind = classified.kind;
    if (classified.kind != LineKind::Other) line.foldedName = FoldName(classified.name);
    line.bytes = std::move(bytes);
    line.end = std::move(end);
    return line;
}

ProfileDocument::Line ProfileDocument::NewLine(std::string_view text, bool cp1252,
                                               const std::string& end) const {
    return MakeLine(cp1252 ? Utf8ToCp1252(text) : std::string(text), end);
}

ProfileDocument::Encoding ProfileDocument::NewLineEncoding() const {
    return WritesCp1252() ? Encoding::Cp1252 : Encoding::Utf8;
}

bool ProfileDocument::WritesCp1252() const {
    if (keptEncoding_) return *keptEncoding_ == Encoding::Cp1252;
    if (byteOrderMark_ || utf8Lines_ > 0) return false;
    if (cp1252Lines_ > 0) return true;
    return crLfEnds_ > lfEnds_;
}

std::string ProfileDocument::NewLineEnd() const { return crLfEnds_ > lfEnds_ ? "\r\n" : "\n"; }

void ProfileDocument::Count(const Line& line, int delta) {
    if (line.text == TextKind::Utf8) utf8Lines_ += delta;
    if (line.text == TextKind::Cp1252) cp1252Lines_ += delta;
    if (line.end == "\r\n") crLfEnds_ += delta;
    if (line.end == "\n") lfEnds_ += delta;
}

void ProfileDocument::SetLineEnd(Line& line, const std::string& end) {
    Count(line, -1);
    // A last line that stops on a CR lost its LF: complete it rather than add a second end.
    if (!line.bytes.empty() && line.bytes.back() == '\r') {
        line.bytes.pop_back();
        line.end = "\r\n";
    } else {
        line.end = end;
    }
    Count(line, +1);
}

ProfileDocument::Line* ProfileDocument::LastLine() {
    for (std::size_t i = sections_.size(); i-- > 0;) {
        Section& section = sections_[i];
        if (!section.lines.empty()) return &section.lines.back();
        if (section.header) return &*section.header;
    }
    return nullptr;
}

std::size_t ProfileDocument::FindSection(const std::string& foldedSection) const {
    for (std::size_t i = 1; i < sections_.size(); ++i) {
        if (sections_[i].header->foldedName == foldedSection) return i;
    }
    return std::string::npos;
}
