// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimprogramming.h"

#include "dccexmessages.h"

namespace {

using Kind = DccExCommandLine::Kind;

// The value reported in place of a CV, bit or address when the muted decoder does not answer or a
// write is refused; NoTrack is the code given for every operation when the station has no
// programming track.
constexpr int Failed = -1;
constexpr int NoTrack = -3;

// A bit index inside one CV byte, 0 to 7; anything else makes Begin answer BadValue.
bool ValidBit(int bit) { return bit >= 0 && bit <= 7; }

}  // namespace

// The station hands only these kinds to Begin, from the default branch of its own command switch;
// every other kind is handled there or refused.
bool DccExSimProgramming::IsProgramming(Kind kind) {
    switch (kind) {
        case Kind::ReadCv:
        case Kind::VerifyCv:
        case Kind::VerifyBit:
        case Kind::WriteCv:
        case Kind::WriteBit:
        case Kind::ReadAddress:
        case Kind::WriteAddress:
        case Kind::ReadLocoId:
        case Kind::ReadConsist:
            return true;
        default:
            return false;
    }
}

// ms times the factor times percent times ten gives microseconds, because ms × 1000 × percent /
// 100 reduces to ms × percent × 10. For example, a 1000 ms read at 100 % is due after 1,000,000
// µs, a failed one after 3,000,000 µs, and one at 10 % after 100,000 µs. Setting dueUs_ makes
// Busy() true until Finish hands the result over.
void DccExSimProgramming::Schedule(int ms, bool failed, std::string result, int64_t nowUs) {
    const int64_t scaled = int64_t{ms} * (failed ? timing_.FailureFactor : 1) * percent_ * 10;
    dueUs_ = nowUs + scaled;
    result_ = std::move(result);
}

// The steps run in a fixed order: the busy check, then the missing track, then each kind's range
// checks. Busy and BadValue schedule nothing and leave any running operation untouched.
DccExSimProgramming::Start DccExSimProgramming::Begin(const DccExCommandLine& c, int64_t nowUs) {
    // The station refuses a second operation whoever asks, before it looks at the values.
    if (Busy()) return Start::Busy;
    // Without a track, no value is range-checked. A zero delay makes the result due at nowUs, so
    // it comes out at the next Finish.
    if (trackMissing_) {
        // The result in the operation's own form, carrying the code.
        std::string result;
        switch (c.What) {
            case Kind::ReadCv:
            case Kind::VerifyCv:
                result = DccExReply::CvValue(c.Cv, NoTrack);
                break;
            case Kind::VerifyBit:
                result = DccExReply::CvBitValue(c.Cv, c.Bit, NoTrack);
                break;
            case Kind::WriteCv:
                result = DccExReply::CvWritten(c.Cv, NoTrack);
                break;
            case Kind::WriteBit:
                result = DccExReply::BitWritten(c.Cv, c.Bit, NoTrack);
                break;
            case Kind::WriteAddress:
                result = DccExReply::AddressWritten(NoTrack);
                break;
            // This branch covers ReadAddress, ReadLocoId and ReadConsist, which are all answered
            // in the address form.
            default:
                result = DccExReply::Address(NoTrack);
                break;
        }
        Schedule(0, false, result, nowUs);
        return Start::Started;
    }
    // A muted decoder fails every operation with -1 and takes the failure time.
    const bool muted = decoder_.Muted;
    switch (c.What) {
        case Kind::ReadCv: {
            if (!DccExSimDecoder::ValidCv(c.Cv)) return Start::BadValue;
            // Echo asks for the old reply form, which hands back the two values the command
            // carried.
            const int value = muted ? Failed : decoder_.Cv(c.Cv);
            Schedule(timing_.ReadCvMs, muted,
                     c.Echo ? DccExReply::OldCvResult(c.Echo1, c.Echo2, c.Cv, value)
                            : DccExReply::CvValue(c.Cv, value),
                     nowUs);
            return Start::Started;
        }
        case Kind::VerifyCv: {
            if (!DccExSimDecoder::ValidCv(c.Cv)) return Start::BadValue;
            const int value = muted ? Failed : decoder_.Cv(c.Cv);
            // A right guess needs one check; a wrong one a whole read.
            const int ms = value == c.Value ? timing_.VerifyMs : timing_.ReadCvMs;
            Schedule(ms, muted, DccExReply::CvValue(c.Cv, value), nowUs);
            return Start::Started;
        }
        case Kind::VerifyBit: {
            if (!DccExSimDecoder::ValidCv(c.Cv) || !ValidBit(c.Bit)) return Start::BadValue;
            // For example, CV value 40 (binary 00101000) with bit 3 gives (40 >> 3) & 1 = 1.
            const int value = muted ? Failed : (decoder_.Cv(c.Cv) >> c.Bit) & 1;
            Schedule(timing_.VerifyMs, muted, DccExReply::CvBitValue(c.Cv, c.Bit, value), nowUs);
            return Start::Started;
        }
        case Kind::WriteCv: {
            if (!DccExSimDecoder::ValidCv(c.Cv) || c.Value < 0 || c.Value > 255) {
                return Start::BadValue;
            }
            // The decoder's CV changes at once, even though the reply only comes when its time is
            // due.
            const bool failed = muted || !DccExSimDecoder::Writable(c.Cv);
            if (!failed) decoder_.SetCv(c.Cv, static_cast<uint8_t>(c.Value));
            const int value = failed ? Failed : c.Value;
            Schedule(timing_.WriteCvMs, failed,
                     c.Echo ? DccExReply::OldCvResult(c.Echo1, c.Echo2, c.Cv, value)
                            : DccExReply::CvWritten(c.Cv, value),
                     nowUs);
            return Start::Started;
        }
        case Kind::WriteBit: {
            if (!DccExSimDecoder::ValidCv(c.Cv) || !ValidBit(c.Bit) || c.Value < 0 || c.Value > 1) {
                return Start::BadValue;
            }
            const bool failed = muted || !DccExSimDecoder::Writable(c.Cv);
            if (!failed) {
                // For example, bit 2 gives mask 4; writing 0 to a CV holding 255 leaves 251, and
                // writing 1 to a CV holding 0 leaves 4.
                const uint8_t mask = static_cast<uint8_t>(1U << c.Bit);
                const uint8_t old = decoder_.Cv(c.Cv);
                decoder_.SetCv(c.Cv, static_cast<uint8_t>(c.Value != 0 ? old | mask : old & ~mask));
            }
            const int value = failed ? Failed : c.Value;
            Schedule(timing_.WriteBitMs, failed,
                     c.Echo ? DccExReply::OldBitResult(c.Echo1, c.Echo2, c.Cv, c.Bit, value)
                            : DccExReply::BitWritten(c.Cv, c.Bit, value),
                     nowUs);
            return Start::Started;
        }
        // An address read prefers the consist address when it is non-zero. Next, a long address
        // whose number is within the short range is reported as unsupported. Otherwise the
        // decoder's address is reported. A loco-id read skips these cases.
        case Kind::ReadAddress:
        case Kind::ReadLocoId: {
            std::string result;
            if (muted) {
                result = c.What == Kind::ReadAddress ? DccExReply::Address(Failed)
                                                     : DccExReply::LocoId(Failed);
            } else if (c.What == Kind::ReadLocoId) {
                result = DccExReply::LocoId(decoder_.Address());
            } else if (decoder_.ConsistAddress() != 0) {
                // The address the loco drives on is its consist's.
                result = DccExReply::Address(decoder_.ConsistAddress());
            } else if (decoder_.LongAddress() &&
                       decoder_.Address() <= DccExSimDecoder::MaxShortAddress) {
                result = DccExReply::LongAddressUnsupported(decoder_.Address());
            } else {
                result = DccExReply::Address(decoder_.Address());
            }
            Schedule(timing_.ReadAddressMs, muted, result, nowUs);
            return Start::Started;
        }
        case Kind::ReadConsist:
            // The read takes a CV read's time. A consist address of 0 is reported as it stands.
            Schedule(timing_.ReadCvMs, muted,
                     DccExReply::Consist(muted ? Failed : decoder_.ConsistAddress()), nowUs);
            return Start::Started;
        case Kind::WriteAddress: {
            // The range is checked before muting matters. The decoder's WriteAddress can still
            // refuse, and a refusal counts as a failure.
            if (c.Value < 1 || c.Value > DccExSimDecoder::MaxAddress) return Start::BadValue;
            const bool failed = muted || !decoder_.WriteAddress(c.Value);
            Schedule(timing_.WriteAddressMs, failed,
                     DccExReply::AddressWritten(failed ? Failed : c.Value), nowUs);
            return Start::Started;
        }
        default:
            return Start::BadValue;
    }
}

// The result comes out once: moving it out and setting dueUs_ to -1 clears Busy(), so the next
// Begin can start.
std::optional<std::string> DccExSimProgramming::Finish(int64_t nowUs) {
    if (!Busy() || nowUs < dueUs_) return std::nullopt;
    dueUs_ = -1;
    return std::move(result_);
}
