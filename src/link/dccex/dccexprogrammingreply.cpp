// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexprogrammingreply.h"

#include <climits>
#include <optional>

namespace {

using Kind = DccExStationEvent::Kind;

constexpr int MaxCab = 10239;
constexpr int MaxCv = 1024;

// Programming values are bytes, or a negative failure code.
std::optional<int> ResultValue(std::string_view word) {
    return ParseDccExNumber(word, INT_MIN, 255);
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
        event.Cv = *cv;
        if (words.size() == 2) {
            const auto value = ResultValue(words[1]);
            if (!value) return false;
            event.Value = *value;
            event.What = Kind::CvValue;
            return true;
        }
        if (words.size() == 3) {
            const auto bit = ParseDccExNumber(words[1], 0, 7);
            const auto value = ResultValue(words[2]);
            if (!bit || !value || *value > 1) return false;
            event.Bit = *bit;
            event.Value = *value;
            event.What = Kind::CvBitValue;
            return true;
        }
        return false;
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
        const auto cv = ParseDccExNumber(words[0], 0, MaxCv);
        const auto value = ResultValue(words[1]);
        if (!cv || !value) return false;
        event.Cv = *cv;
        event.Value = *value;
        event.What = Kind::CvValue;
        return true;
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

bool DecodeVerify(const DccExTokens& tokens, DccExStationEvent& event) {
    const auto& words = tokens.Words;
    if (words.size() == 2) {
        const auto cv = ParseDccExNumber(words[0], 0, MaxCv);
        const auto value = ResultValue(words[1]);
        if (!cv || !value) return false;
        event.Cv = *cv;
        event.Value = *value;
        event.What = Kind::CvValue;
        return true;
    }
    if (words.size() == 3) {
        const auto cv = ParseDccExNumber(words[0], 0, MaxCv);
        const auto bit = ParseDccExNumber(words[1], 0, 7);
        const auto value = ResultValue(words[2]);
        if (!cv || !bit || !value || *value > 1) return false;
        event.Cv = *cv;
        event.Bit = *bit;
        event.Value = *value;
        event.What = Kind::CvBitValue;
        return true;
    }
    return false;
}

}  // namespace

bool DecodeDccExProgrammingReply(const DccExTokens& tokens, DccExStationEvent& event) {
    if (tokens.Opcode == 'v') return DecodeVerify(tokens, event);
    if (tokens.Opcode == 'r' || tokens.Opcode == 'w') return DecodeResult(tokens, event);
    return false;
}
