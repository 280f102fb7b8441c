// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The CV numbers and values each programming mode can put in its packets. Anything outside is
// refused before a byte is sent: cut to fit, it would reach some other CV.
struct CvRange {
    int first;
    int last;

    bool Holds(int64_t number) const { return number >= first && number <= last; }
};

// Direct mode carries CV − 1 in one byte; register mode knows registers 1 to 8; paged mode
// carries the page in one byte, so pages 1 to 255 reach CV 1 to 1020. Modes that do not use
// the CV number (address only, simple) have no range. Any other mode reads as direct mode does.
std::optional<CvRange> CvNumberRange(int mode);
// Every mode writes one byte.
inline constexpr CvRange CvValueRange{0, 255};
// The addresses simple mode reads by trying them in turn.
inline constexpr CvRange SimpleAddressRange{1, 99};
// What a mode writes: one byte, and in simple mode only an address its read can find again,
// so what was written can always be read back.
CvRange CvValueRangeOf(int mode);

// A field the operator filled in that the chosen mode cannot take, with the German message that
// names the field and what it takes.
struct FieldRefusal {
    enum class Field { CvNumber, CvValue };
    Field field;
    std::string message;
};

// A read uses the CV number only.
std::optional<FieldRefusal> CheckReadFields(int mode, int64_t cvNumber);
// A write needs a value as well; none (an empty field) is refused like one out of range.
std::optional<FieldRefusal> CheckWriteFields(int mode, int64_t cvNumber,
                                             std::optional<int64_t> cvValue);
