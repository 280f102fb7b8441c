// SPDX-License-Identifier: GPL-3.0-or-later
#include "cvfieldcheck.h"

#include "decoderprogrammer.h"

namespace {
// Names the field as its label does, and the numbers it takes.
std::string RangeMessage(const char* field, const CvRange& range) {
    return std::string("Bitte für „") + field + "“ eine Zahl von " + std::to_string(range.first) +
           " bis " + std::to_string(range.last) + " eingeben.";
}
}  // namespace

std::optional<CvRange> CvNumberRange(int mode) {
    switch (mode) {
        case CDecoderProgrammer::AddressOnlyMode:
        case CDecoderProgrammer::SimpleMode:
            return std::nullopt;
        case CDecoderProgrammer::RegisterMode:
            return CvRange{1, 8};
        case CDecoderProgrammer::PagedMode:
            return CvRange{1, 1020};
        default:
            return CvRange{1, 256};
    }
}

CvRange CvValueRangeOf(int mode) {
    return mode == CDecoderProgrammer::SimpleMode ? SimpleAddressRange : CvValueRange;
}

std::optional<FieldRefusal> CheckReadFields(int mode, int64_t cvNumber) {
    const std::optional<CvRange> range = CvNumberRange(mode);
    if (range && !range->Holds(cvNumber)) {
        return FieldRefusal{FieldRefusal::Field::CvNumber, RangeMessage("CV Register Nr", *range)};
    }
    return std::nullopt;
}

std::optional<FieldRefusal> CheckWriteFields(int mode, int64_t cvNumber,
                                             std::optional<int64_t> cvValue) {
    if (auto refusal = CheckReadFields(mode, cvNumber)) return refusal;
    const CvRange values = CvValueRangeOf(mode);
    if (!cvValue || !values.Holds(*cvValue)) {
        return FieldRefusal{FieldRefusal::Field::CvValue, RangeMessage("CV Inhalt", values)};
    }
    return std::nullopt;
}
