// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexcommandline.h"

#include <climits>
#include <optional>
#include <vector>

#include "dccextokens.h"

namespace {

using Kind = DccExCommandLine::Kind;

std::string_view StripBrackets(std::string_view text) {
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') {
        text.remove_prefix(1);
        text.remove_suffix(1);
    }
    return text;
}

// Every word a number in int range; nullopt otherwise.
std::optional<std::vector<int>> Numbers(const std::vector<std::string_view>& words) {
    std::vector<int> numbers;
    for (std::string_view word : words) {
        const auto number = ParseDccExNumber(word, INT_MIN, INT_MAX);
        if (!number) return std::nullopt;
        numbers.push_back(*number);
    }
    return numbers;
}

bool IsTrackWord(const std::string& word) {
    return word == "MAIN" || word == "PROG" || word == "JOIN" ||
           (word.size() == 1 && word[0] >= 'A' && word[0] <= 'H');
}

}  // namespace

DccExCommandLine DccExCommandLine::Parse(std::string_view text) {
    const DccExTokens tokens = DccExTokens::Split(StripBrackets(text));
    DccExCommandLine line;
    line.Opcode = tokens.Opcode;
    const auto& words = tokens.Words;
    auto is = [&](Kind kind) {
        line.What = kind;
        return line;
    };
    const auto numbers = Numbers(words);
    const size_t count = words.size();

    switch (tokens.Opcode) {
        case '!':
            if (count == 0) return is(Kind::EmergencyStopAll);
            if (count == 1 && words[0] == "P") return is(Kind::Pause);
            if (count == 1 && words[0] == "R") return is(Kind::Resume);
            if (count == 1 && words[0] == "Q") return is(Kind::PauseQuery);
            return is(Kind::Unknown);
        case '0':
        case '1': {
            line.On = tokens.Opcode == '1';
            if (count == 0) return is(Kind::Power);
            if (count > 1) return is(Kind::Malformed);
            line.Track = DccExUpper(words[0]);
            // There is no "off" for the join: switching main off ends it.
            if (!IsTrackWord(line.Track) || (!line.On && line.Track == "JOIN")) {
                return is(Kind::Malformed);
            }
            return is(Kind::Power);
        }
        case 's':
            return is(count == 0 ? Kind::Status : Kind::Malformed);
        case '#':
            return is(count == 0 ? Kind::Capacity : Kind::Malformed);
        case '=':
            // With words it sets a track's mode, which the desk never does.
            return is(count == 0 ? Kind::TrackModes : Kind::Unknown);
        case 'R':
            if (count == 1 && DccExUpper(words[0]) == "LOCOID") return is(Kind::ReadLocoId);
            if (count == 1 && DccExUpper(words[0]) == "CONSIST") return is(Kind::ReadConsist);
            break;
        default:
            break;
    }

    if (!numbers) {
        switch (tokens.Opcode) {
            case 't':
            case 'F':
            case 'f':
            case '-':
            case 'R':
            case 'V':
            case 'W':
            case 'B':
            case 'w':
            case 'b':
            case 'r':
                return is(Kind::Malformed);
            default:
                return is(tokens.Opcode == '\0' ? Kind::Malformed : Kind::Unknown);
        }
    }
    const std::vector<int>& n = *numbers;
    switch (tokens.Opcode) {
        case 't':
            if (count == 1) {
                line.Cab = n[0];
                return is(Kind::AskLoco);
            }
            if (count == 3) {
                line.Cab = n[0];
                line.Speed = n[1];
                line.Direction = n[2];
                return is(Kind::Throttle);
            }
            if (count == 4) {
                line.Reg = n[0];
                line.Cab = n[1];
                line.Speed = n[2];
                line.Direction = n[3];
                return is(Kind::ThrottleOld);
            }
            return is(Kind::Malformed);
        case 'F':
            if (count != 3) return is(Kind::Malformed);
            line.Cab = n[0];
            line.Function = n[1];
            line.State = n[2];
            return is(Kind::Function);
        case 'f':
            if (count != 2 && count != 3) return is(Kind::Malformed);
            line.Cab = n[0];
            line.Byte1 = n[1];
            if (count == 3) line.Byte2 = n[2];
            return is(Kind::FunctionGroup);
        case '-':
            if (count == 0) return is(Kind::ForgetAll);
            if (count != 1) return is(Kind::Malformed);
            line.Cab = n[0];
            return is(Kind::Forget);
        case 'R':
            if (count == 0) return is(Kind::ReadAddress);
            if (count != 1 && count != 3) return is(Kind::Malformed);
            line.Cv = n[0];
            if (count == 3) {
                line.Echo = true;
                line.Echo1 = n[1];
                line.Echo2 = n[2];
            }
            return is(Kind::ReadCv);
        case 'V':
            if (count == 2) {
                line.Cv = n[0];
                line.Value = n[1];
                return is(Kind::VerifyCv);
            }
            if (count == 3) {
                line.Cv = n[0];
                line.Bit = n[1];
                line.Value = n[2];
                return is(Kind::VerifyBit);
            }
            return is(Kind::Malformed);
        case 'W':
            if (count == 1) {
                line.Value = n[0];
                return is(Kind::WriteAddress);
            }
            if (count != 2 && count != 4) return is(Kind::Malformed);
            line.Cv = n[0];
            line.Value = n[1];
            if (count == 4) {
                line.Echo = true;
                line.Echo1 = n[2];
                line.Echo2 = n[3];
            }
            return is(Kind::WriteCv);
        case 'B':
            if (count != 3 && count != 5) return is(Kind::Malformed);
            line.Cv = n[0];
            line.Bit = n[1];
            line.Value = n[2];
            if (count == 5) {
                line.Echo = true;
                line.Echo1 = n[3];
                line.Echo2 = n[4];
            }
            return is(Kind::WriteBit);
        case 'w':
            if (count != 3) return is(Kind::Malformed);
            line.Cab = n[0];
            line.Cv = n[1];
            line.Value = n[2];
            return is(Kind::WriteCvOnMain);
        case 'b':
            if (count != 4) return is(Kind::Malformed);
            line.Cab = n[0];
            line.Cv = n[1];
            line.Bit = n[2];
            line.Value = n[3];
            return is(Kind::WriteBitOnMain);
        case 'r':
            if (count != 2) return is(Kind::Malformed);
            line.Cab = n[0];
            line.Cv = n[1];
            return is(Kind::ReadCvOnMain);
        case '\0':
            return is(Kind::Malformed);
        default:
            return is(Kind::Unknown);
    }
}
