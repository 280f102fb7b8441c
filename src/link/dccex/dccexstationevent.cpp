// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexstationevent.h"

#include <climits>
#include <optional>
#include <vector>

#include "dccexprogrammingreply.h"
#include "dccextokens.h"

namespace {

using Kind = DccExStationEvent::Kind;

constexpr int MaxCab = 10239;

std::string_view Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool DecodeLoco(const DccExTokens& tokens, DccExStationEvent& event) {
    // Later versions may add fields; the four this program knows come first.
    if (tokens.Words.size() < 4) return false;
    const auto cab = ParseDccExNumber(tokens.Words[0], 1, MaxCab);
    const auto reg = ParseDccExNumber(tokens.Words[1], INT_MIN, INT_MAX);
    const auto speedByte = ParseDccExNumber(tokens.Words[2], 0, 255);
    // The map is printed signed (F31 makes it negative); an unsigned print is taken as well.
    const auto map = ParseDccExNumber(tokens.Words[3]);
    if (!cab || !reg || !speedByte || !map || *map < INT32_MIN || *map > UINT32_MAX) return false;
    event.Cab = *cab;
    event.Reg = *reg;
    event.Direction = (*speedByte & 0x80) != 0 ? 1 : 0;
    const int code = *speedByte & 0x7F;
    event.EmergencyStopped = code == 1;
    event.Speed = code <= 1 ? 0 : code - 1;
    event.AllFunctions = static_cast<uint32_t>(*map);
    event.Functions = event.AllFunctions & DccExStationEvent::FunctionMask;
    return true;
}

bool DecodePower(const DccExTokens& tokens, DccExStationEvent& event) {
    // "p1 A": the state follows the opcode at once; "p 1" is taken as well.
    const auto& words = tokens.Words;
    if (words.empty() || words.size() > 2) return false;
    if (words[0] != "0" && words[0] != "1") return false;
    event.On = words[0] == "1";
    if (words.size() == 2) {
        event.Track = DccExUpper(words[1]);
        const bool letter =
            event.Track.size() == 1 && event.Track[0] >= 'A' && event.Track[0] <= 'H';
        if (!letter && event.Track != "MAIN" && event.Track != "PROG" && event.Track != "JOIN") {
            return false;
        }
    }
    return true;
}

void DecodeBanner(std::string_view text, DccExStationEvent& event) {
    // "iDCC-EX V-5.6.0 / MEGA / STANDARD_MOTOR_SHIELD G-sim": split on " / ". The driver's
    // name may hold blanks. The build tag starts with "G-": the firmware prints it after the
    // driver, the reference pages as a part of its own.
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
        const size_t cut = text.find(" / ", at);
        parts.push_back(Trim(text.substr(at, cut == std::string_view::npos ? cut : cut - at)));
        if (cut == std::string_view::npos) break;
        at = cut + 3;
    }
    std::string_view head = parts[0];
    const size_t v = head.find("V-");
    if (v != std::string_view::npos) event.VersionText = std::string(Trim(head.substr(v + 2)));
    event.Version = DccExVersion::Parse(event.VersionText);
    size_t last = parts.size();
    if (parts.size() > 1 && parts.back().substr(0, 2) == "G-") {
        event.Build = std::string(parts.back().substr(2));
        --last;
    } else if (const size_t g = parts.back().rfind(" G-");
               parts.size() > 2 && g != parts.back().npos) {
        event.Build = std::string(parts.back().substr(g + 3));
        parts.back() = Trim(parts.back().substr(0, g));
    }
    if (last > 1) event.Board = std::string(parts[1]);
    for (size_t i = 2; i < last; ++i) {
        if (!event.Driver.empty()) event.Driver += " / ";
        event.Driver += parts[i];
    }
}

}  // namespace

DccExVersion DccExVersion::Parse(std::string_view text) {
    DccExVersion version;
    int* parts[] = {&version.Major, &version.Minor, &version.Patch};
    size_t at = 0;
    for (int* part : parts) {
        size_t end = at;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9' && end - at < 6) ++end;
        if (end == at) break;
        *part = *ParseDccExNumber(text.substr(at, end - at), 0, 999999);
        if (end >= text.size() || text[end] != '.') break;
        at = end + 1;
    }
    return version;
}

bool DccExVersion::AtLeast(int major, int minor, int patch) const {
    if (Major < 0) return false;
    if (Major != major) return Major > major;
    if (Minor != minor) return Minor > minor;
    return Patch >= patch;
}

bool DccExStationEvent::IsProgrammingResult() const {
    switch (What) {
        case Kind::CvValue:
        case Kind::CvBitValue:
        case Kind::Address:
        case Kind::LongAddressUnsupported:
        case Kind::AddressWritten:
        case Kind::LocoId:
        case Kind::Consist:
        case Kind::CvOnMain:
            return true;
        default:
            return false;
    }
}

int DccExStationEvent::Result() const {
    switch (What) {
        case Kind::Address:
        case Kind::AddressWritten:
        case Kind::LocoId:
        case Kind::Consist:
        case Kind::LongAddressUnsupported:
            return Address;
        default:
            return Value;
    }
}

bool DccExStationEvent::IsFailure() const {
    return IsProgrammingResult() && What != Kind::LongAddressUnsupported && Result() < 0;
}

DccExStationEvent DccExStationEvent::Decode(const DccExFrame& frame) {
    DccExStationEvent event;
    switch (frame.What) {
        case DccExFrame::Kind::Reply:
            return DecodeReply(frame.Text);
        case DccExFrame::Kind::Diagnostic:
            event.What = Kind::Diagnostic;
            break;
        case DccExFrame::Kind::Stray:
            event.What = Kind::Stray;
            break;
        case DccExFrame::Kind::Dropped:
            event.What = Kind::Dropped;
            event.DroppedBytes = frame.DroppedBytes;
            break;
    }
    event.Text = frame.Text;
    return event;
}

DccExStationEvent DccExStationEvent::DecodeReply(std::string_view text) {
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        text.remove_prefix(1);
        text.remove_suffix(1);
    }
    DccExStationEvent event;
    const DccExTokens tokens = DccExTokens::Split(text);
    event.Opcode = tokens.Opcode;
    const auto& words = tokens.Words;
    auto shaped = [&](bool ok, Kind kind) {
        event.What = ok ? kind : Kind::Malformed;
        return event;
    };
    switch (tokens.Opcode) {
        case 'l':
            return shaped(DecodeLoco(tokens, event), Kind::Loco);
        case 'p':
            return shaped(DecodePower(tokens, event), Kind::Power);
        case 'i':
            if (text.starts_with("iDCC-EX") || text.starts_with("iDCCEX")) {
                DecodeBanner(text, event);
                return shaped(true, Kind::Banner);
            }
            if (text.starts_with("iDCC++")) return shaped(true, Kind::ClassicBanner);
            return shaped(true, Kind::Ignored);
        case 'X':
            return shaped(words.empty(), Kind::Error);
        case '#': {
            const auto count =
                words.size() == 1 ? ParseDccExNumber(words[0], 0, INT_MAX) : std::nullopt;
            if (count) event.Count = *count;
            return shaped(count.has_value(), Kind::Capacity);
        }
        case '-': {
            const auto cab =
                words.size() == 1 ? ParseDccExNumber(words[0], 1, MaxCab) : std::nullopt;
            if (cab) event.Cab = *cab;
            return shaped(cab.has_value(), Kind::Forgotten);
        }
        case '!':
            if (words.size() == 1 && words[0] == "PAUSED") return shaped(true, Kind::Paused);
            if (words.size() == 1 && words[0] == "RESUMED") return shaped(true, Kind::Resumed);
            return shaped(true, Kind::Ignored);
        case '=':
            if (words.size() < 2 || words[0].size() != 1 || words[0][0] < 'A' ||
                words[0][0] > 'H') {
                return shaped(false, Kind::TrackMode);
            }
            event.Track = std::string(words[0]);
            event.Mode = DccExUpper(words[1]);
            return shaped(true, Kind::TrackMode);
        case 'v':
            event.What = Kind::Malformed;
            DecodeDccExProgrammingReply(tokens, event);
            return event;
        case 'r':
        case 'w':
            event.What = Kind::Malformed;
            DecodeDccExProgrammingReply(tokens, event);
            return event;
        case '\0':
            return shaped(false, Kind::Ignored);
        default:
            // Turnouts, sensors, outputs, clock, routes, messages and whatever later
            // versions add: none of them is an error.
            return shaped(true, Kind::Ignored);
    }
}
