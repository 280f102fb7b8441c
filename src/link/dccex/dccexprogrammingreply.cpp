// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammingreply.h"

#include <climits>
#include <optional>
#include <span>

namespace {

using Kind = DccExStationEvent::Kind;

constexpr int MaxCab = 10239;
constexpr int MaxCv = 1024;

// Programming values are bytes, or a negative failure code.
std::optional<int> ResultValue(std::string_view word) {
    return ParseDccExNumber(word, INT_MIN, 255);
}

// What follows a CV in a result: "value" (the CV's byte) or "bit value" (one bit's 0 or 1);
// the value may be a failure code instead.
bool TakeCvResult(int cv, std::span<const std::string_view> rest, DccExStationEvent& event) {
    if (rest.empty() || rest.size() > 2) return false;
    const auto value = ResultValue(rest.back());
    if (!value) return false;
    if (rest.size() == 2) {
        const auto bit = ParseDccExNumber(rest[0], 0, 7);
        if (!bit || *value > 1) return false;
        event.Bit = *bit;
    }
    event.Cv = cv;
    event.Value = *value;
    event.What = rest.size() == 2 ? Kind::CvBitValue : Kind::CvValue;
    return true;
}

// "cv value" or "cv bit value", the CV first among the words.
bool TakeCvResult(std::span<const std::string_view> words, DccExStationEvent& event) {
    if (words.empty()) return false;
    const auto cv = ParseDccExNumber(words[0], 0, MaxCv);
    return cv && TakeCvResult(*cv, words.subspan(1), event);
}

// <r...> and <w...>: every programming result form.
bool DecodeResult(const DccExTokens& tokens, DccExStationEvent& event) {
    const auto& words = tokens.Words;
    if (tokens.Opcode == 'r' && !words.empty() && words[0].find('|') != std::string_view::npos) {
        // <rn1|n2|cv value> and <rn1|n2|cv bit value>: the echo numbers follow the r at once.
        const std::string_view head = words[0];
        const size_t bar1 = head.find('|');
        const size_t bar2 = head.find('|', bar1 + 1);
        if (bar2 == std::string_view::npos || head.find('|', bar2 + 1) != std::string_view::npos) {
            return false;
        }
        const auto n1 = ParseDccExNumber(head.substr(0, bar1), INT_MIN, INT_MAX);
        const auto n2 = ParseDccExNumber(head.substr(bar1 + 1, bar2 - bar1 - 1), INT_MIN, INT_MAX);
        const auto cv = ParseDccExNumber(head.substr(bar2 + 1), 0, MaxCv);
        if (!n1 || !n2 || !cv) return false;
        event.Echo = true;
        event.Echo1 = *n1;
        event.Echo2 = *n2;
        return TakeCvResult(*cv, std::span(words).subspan(1), event);
    }
    if (tokens.Opcode == 'r' && words.size() == 3 && DccExUpper(words[0]) == "LONG" &&
        DccExUpper(words[2]) == "UNSUPPORTED") {
        const auto address = ParseDccExNumber(words[1], INT_MIN, INT_MAX);
        if (!address) return false;
        event.Address = *address;
        event.What = Kind::LongAddressUnsupported;
        return true;
    }
    if (tokens.Opcode == 'r' && words.size() == 2 &&
        (DccExUpper(words[0]) == "LOCOID" || DccExUpper(words[0]) == "CONSIST")) {
        const auto number = ParseDccExNumber(words[1], INT_MIN, INT_MAX);
        if (!number) return false;
        event.Address = *number;
        event.What = DccExUpper(words[0]) == "LOCOID" ? Kind::LocoId : Kind::Consist;
        return true;
    }
    if (words.size() == 1) {
        // <r addr> after an address read, <w addr> after an address write.
        const auto address = ParseDccExNumber(words[0], INT_MIN, MaxCab);
        if (!address) return false;
        event.Address = *address;
        event.What = tokens.Opcode == 'r' ? Kind::Address : Kind::AddressWritten;
        return true;
    }
    if (words.size() == 2) {
        // <r cv value> after a write (and after a read, as some docs print it); <w cv value>
        // after a write, as others print it.
        return TakeCvResult(words, event);
    }
    if (tokens.Opcode == 'r' && words.size() == 3) {
        const auto cab = ParseDccExNumber(words[0], 1, MaxCab);
        const auto cv = ParseDccExNumber(words[1], 0, MaxCv);
        const auto value = ResultValue(words[2]);
        if (!cab || !cv || !value) return false;
        event.Cab = *cab;
        event.Cv = *cv;
        event.Value = *value;
        event.What = Kind::CvOnMain;
        return true;
    }
    return false;
}

// <v cv value> after a CV read, <v cv bit value> after a bit read.
bool DecodeVerify(const DccExTokens& tokens, DccExStationEvent& event) {
    return TakeCvResult(tokens.Words, event);
}

}  // namespace

bool DecodeDccExProgrammingReply(const DccExTokens& tokens, DccExStationEvent& event) {
    if (tokens.Opcode == 'v') return DecodeVerify(tokens, event);
    if (tokens.Opcode == 'r' || tokens.Opcode == 'w') return DecodeResult(tokens, event);
    return false;
}
