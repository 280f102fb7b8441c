// SPDX-License-Identifier: GPL-3.0-or-later
#include "trafficline.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>

#include "dccexmeaning.h"

namespace TrafficLine {

namespace {

constexpr char Separator = '\t';
constexpr const char* Nothing = "-";
// The words of the "Ende" column, in the order of LinkExchange::AnswerEnd.
constexpr std::array<const char*, 3> EndWords = {"nicht abgewartet", "vollständig", "Zeitablauf"};

// The "Ende" column of a text line's row names what kind of line it is, in the order of
// LinkExchange::LineKind (None has none).
constexpr std::array<const char*, 6> LineWords = {
    "", "Zeile gesendet", "Zeile empfangen", "Diagnose", "Text außerhalb", "zu lang verworfen"};
// Marks a line that is longer than what the row keeps.
constexpr std::string_view CutMark = "…";

using LineKind = LinkExchange::LineKind;

std::string_view KeptText(const LinkExchange& e) {
    return std::string_view(e.LineText.data(), e.LineCount);
}

bool FromStation(const LinkExchange& e) { return e.IsLine() && e.Line != LineKind::Sent; }

// The line as it stood on the wire.
std::string LineField(const LinkExchange& e) {
    std::string text(KeptText(e));
    if (e.LineLength > e.LineCount) text += CutMark;
    switch (e.Line) {
        case LineKind::Reply:
            return "<" + text + ">";
        case LineKind::Diagnostic:
            return "<* " + text + " *>";
        default:
            return text;
    }
}

bool ReadLineField(std::string_view field, std::size_t cut, LinkExchange& e) {
    auto strip = [&field](std::string_view front, std::string_view back) {
        if (field.size() < front.size() + back.size() || !field.starts_with(front) ||
            !field.ends_with(back)) {
            return false;
        }
        field = field.substr(front.size(), field.size() - front.size() - back.size());
        return true;
    };
    if (e.Line == LineKind::Reply && !strip("<", ">")) return false;
    if (e.Line == LineKind::Diagnostic && !strip("<* ", " *>")) return false;
    if (cut > 0 && !strip("", CutMark)) return false;
    if (field.size() > LinkExchange::MaxLine) return false;
    std::copy(field.begin(), field.end(), e.LineText.begin());
    e.LineCount = static_cast<uint8_t>(field.size());
    if (cut + field.size() > std::numeric_limits<uint16_t>::max()) return false;
    e.LineLength = static_cast<uint16_t>(cut + field.size());
    return true;
}

std::string LineMeaning(const LinkExchange& e) {
    const std::string text(KeptText(e));
    switch (e.Line) {
        case LineKind::Sent:
            return DccExMeaning::OfCommand(text);
        case LineKind::Reply:
            return DccExMeaning::OfFrame({DccExFrame::Kind::Reply, text, 0});
        case LineKind::Diagnostic:
            return DccExMeaning::OfFrame({DccExFrame::Kind::Diagnostic, text, 0});
        case LineKind::Stray:
            return DccExMeaning::OfFrame({DccExFrame::Kind::Stray, text, 0});
        case LineKind::Dropped:
            return DccExMeaning::OfFrame({DccExFrame::Kind::Dropped, text, e.LineLength});
        case LineKind::None:
            break;
    }
    return {};
}

// A text line's row: the line in the column of its direction, its kind in "Ende", and how much
// of it the row does not keep under "Verworfen".
std::string LineRowField(const LinkExchange& e, int column) {
    switch (column) {
        case TimeColumn:
            return std::to_string(e.StartMs);
        case SentColumn:
            return e.Line == LineKind::Sent ? LineField(e) : Nothing;
        case AnswerColumn:
            return FromStation(e) ? LineField(e) : Nothing;
        case EndColumn:
            return LineWords[static_cast<std::size_t>(e.Line)];
        case FlushedColumn:
            return std::to_string(e.LineLength - e.LineCount);
        case MeaningColumn:
            return LineMeaning(e);
        case GapsColumn:
        case AnswerMsColumn:
            return Nothing;
        default:
            return {};
    }
}

std::string HexBytes(const uint8_t* bytes, int count) {
    if (count == 0) return Nothing;
    std::string text;
    char hex[4];
    for (int i = 0; i < count; ++i) {
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        if (i > 0) text += ' ';
        text += hex;
    }
    return text;
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

template <typename T>
bool ReadNumber(std::string_view text, T& value, int base = 10) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Space-separated numbers into array, at most max of them; "-" is none.
template <typename T, std::size_t N>
bool ReadList(std::string_view text, std::array<T, N>& into, int& count, int max, int base) {
    count = 0;
    if (text == Nothing) return true;
    for (std::string_view word : Split(text, ' ')) {
        if (count >= max) return false;
        unsigned value = 0;
        if (!ReadNumber(word, value, base)) return false;
        if (value > std::numeric_limits<T>::max()) return false;
        // Hex bytes are written as two digits; anything else is not ours.
        if (base == 16 && word.size() != 2) return false;
        into[static_cast<std::size_t>(count++)] = static_cast<T>(value);
    }
    return true;
}

std::string Gaps(const LinkExchange& e) {
    if (e.SentCount < 2) return Nothing;
    std::string text;
    for (int i = 1; i < e.SentCount; ++i) {
        if (i > 1) text += ' ';
        text += std::to_string(e.GapMs[static_cast<std::size_t>(i)]);
    }
    return text;
}

std::string FlushedField(const LinkExchange& e) {
    std::string text = std::to_string(e.FlushedCount);
    if (e.FlushedCount > 0) text += ": " + HexBytes(e.Flushed.data(), e.FlushedKept());
    return text;
}

bool ReadFlushed(std::string_view text, LinkExchange& e) {
    const std::size_t colon = text.find(": ");
    const std::string_view count = text.substr(0, colon);
    if (!ReadNumber(count, e.FlushedCount)) return false;
    if (colon == std::string_view::npos) return e.FlushedCount == 0;
    int kept = 0;
    if (!ReadList(text.substr(colon + 2), e.Flushed, kept, LinkExchange::MaxFlushedKept, 16)) {
        return false;
    }
    return kept == e.FlushedKept();
}

}  // namespace

const std::array<const char*, ColumnCount>& Titles() {
    static const std::array<const char*, ColumnCount> titles = {
        "Zeit ms", "Abstände ms", "Gesendet",  "Antwort",         "Ende",
        "nach ms", "Verworfen",   "Bedeutung", "Antwort bedeutet"};
    return titles;
}

std::string Field(const LinkExchange& e, int column, const KmhLookup& kmh) {
    if (e.IsLine()) return LineRowField(e, column);
    switch (column) {
        case TimeColumn:
            return std::to_string(e.StartMs);
        case GapsColumn:
            return Gaps(e);
        case SentColumn:
            return HexBytes(e.Sent.data(), e.SentCount);
        case AnswerColumn:
            return HexBytes(e.Answer.data(), e.AnswerCount);
        case EndColumn:
            return EndWords[static_cast<std::size_t>(e.End)];
        case AnswerMsColumn:
            return std::to_string(e.AnswerMs);
        case FlushedColumn:
            return FlushedField(e);
        case MeaningColumn:
            return DescribePacket(DecodePacket(e.Sent.data(), e.SentCount, kmh));
        case AnswerMeaningColumn:
            return DescribeAnswer(e, DecodePacket(e.Sent.data(), e.SentCount).kind);
        default:
            return {};
    }
}

std::string Format(const LinkExchange& e, const KmhLookup& kmh) {
    std::string line;
    for (int column = 0; column < ColumnCount; ++column) {
        if (column > 0) line += Separator;
        line += Field(e, column, kmh);
    }
    return line;
}

std::optional<LinkExchange> Parse(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::vector<std::string_view> fields = Split(line, Separator);
    if (fields.size() < FlushedColumn + 1) return std::nullopt;

    LinkExchange e;
    int count = 0;
    if (!ReadNumber(fields[TimeColumn], e.StartMs)) return std::nullopt;
    for (std::size_t kind = 1; kind < LineWords.size(); ++kind) {
        if (fields[EndColumn] != LineWords[kind]) continue;
        e.Line = static_cast<LineKind>(kind);
        std::size_t cut = 0;
        if (!ReadNumber(fields[FlushedColumn], cut)) return std::nullopt;
        const bool sent = e.Line == LineKind::Sent;
        if (fields[sent ? AnswerColumn : SentColumn] != Nothing) return std::nullopt;
        if (!ReadLineField(fields[sent ? SentColumn : AnswerColumn], cut, e)) return std::nullopt;
        return e;
    }
    if (!ReadList(fields[SentColumn], e.Sent, count, LinkExchange::MaxSent, 16)) {
        return std::nullopt;
    }
    e.SentCount = static_cast<uint8_t>(count);
    std::array<uint16_t, LinkExchange::MaxSent> gaps{};
    int gapCount = 0;
    if (!ReadList(fields[GapsColumn], gaps, gapCount, LinkExchange::MaxSent - 1, 10)) {
        return std::nullopt;
    }
    if (gapCount != (e.SentCount < 2 ? 0 : e.SentCount - 1)) return std::nullopt;
    for (int i = 0; i < gapCount; ++i)
        e.GapMs[static_cast<std::size_t>(i + 1)] = gaps[static_cast<std::size_t>(i)];
    if (!ReadList(fields[AnswerColumn], e.Answer, count, LinkExchange::MaxAnswer, 16)) {
        return std::nullopt;
    }
    e.AnswerCount = static_cast<uint8_t>(count);
    bool endKnown = false;
    for (std::size_t i = 0; i < EndWords.size(); ++i) {
        if (fields[EndColumn] == EndWords[i]) {
            e.End = static_cast<LinkExchange::AnswerEnd>(i);
            endKnown = true;
        }
    }
    if (!endKnown) return std::nullopt;
    if (!ReadNumber(fields[AnswerMsColumn], e.AnswerMs)) return std::nullopt;
    if (!ReadFlushed(fields[FlushedColumn], e)) return std::nullopt;
    return e;
}

std::string FormatFile(const std::vector<LinkExchange>& exchanges, const KmhLookup& kmh) {
    std::string text = "# Movena Datenverkehr, ein Austausch je Zeile\n#";
    for (int column = 0; column < ColumnCount; ++column) {
        text += column == 0 ? ' ' : Separator;
        text += Titles()[static_cast<std::size_t>(column)];
    }
    text += '\n';
    for (const LinkExchange& e : exchanges) text += Format(e, kmh) + '\n';
    return text;
}

std::optional<std::vector<LinkExchange>> ParseFile(std::string_view text, int* badLine) {
    std::vector<LinkExchange> exchanges;
    int number = 0;
    for (std::string_view line : Split(text, '\n')) {
        ++number;
        if (line.empty() || line == "\r" || line.front() == '#') continue;
        std::optional<LinkExchange> e = Parse(line);
        if (!e) {
            if (badLine != nullptr) *badLine = number;
            return std::nullopt;
        }
        exchanges.push_back(*e);
    }
    return exchanges;
}

}  // namespace TrafficLine
