// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoderprogrammer.h"

#include <cstdio>

#include "commandstationlink.h"
#include "cvfieldcheck.h"
#include "escapekey.h"
#include "progressbar.h"
#include "valuewindow.h"

namespace {
// The progress bar of a direct-mode read counts its 16 verify packets.
constexpr int DirectProgressMaximum = 15;
// Register and paged mode try every byte value; simple mode tries the short addresses 1 to 99.
constexpr int PagedLastCandidate = 255;
constexpr int SimpleFirstCandidate = SimpleAddressRange.first;
constexpr int SimpleLastCandidate = SimpleAddressRange.last;
constexpr int BitsPerCv = 8;

std::string Format(const char* format, int value) {
    char text[16];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

void ShowText(ValueWindow* window, const std::string& text) {
    if (window != nullptr) window->SetTextNow(text);
}

void ResetProgress(ProgressBar* progress, int maximum) {
    if (progress == nullptr) return;
    progress->SetRange(maximum);
    progress->SetStep(1);
    progress->SetPos(0);
}

void StepProgress(ProgressBar* progress) {
    if (progress != nullptr) progress->StepIt();
}

void ClearProgress(ProgressBar* progress) {
    if (progress != nullptr) progress->SetPos(0);
}

uint8_t LowByte(int value) { return static_cast<uint8_t>(value & 0xFF); }

// The service-mode instructions carry CV-1; CV 0 wraps to 0xFF like CV 256.
uint8_t CvIndex(int cv) { return static_cast<uint8_t>(LowByte(cv) - 1); }

int Fill(uint8_t* buffer, uint8_t kind, uint8_t mode) {
    buffer[0] = 0xFF;
    buffer[1] = 0xFF;
    buffer[2] = kind;
    buffer[3] = mode;
    return 4;
}
}  // namespace

CDecoderProgrammer::PagedAddress CDecoderProgrammer::PagedRegister(int cv) {
    if (cv <= 8) return {static_cast<uint8_t>((cv - 1) & 7), 1};
    return {static_cast<uint8_t>((cv - 1) % 4), LowByte((cv - 1) / 4 + 1)};
}

int CDecoderProgrammer::DirectVerifyBit(uint8_t* buffer, int cv, int bit, int value) {
    int i = Fill(buffer, 0x04, 0x11);
    buffer[i++] = 0x78;
    buffer[i++] = CvIndex(cv);
    // The value and the bit number have a field of one and of three bits in the instruction.
    buffer[i++] = static_cast<uint8_t>(0xE0 | ((value & 1) << 3) | (bit & 7));
    buffer[i++] = 0xA0;
    return i;
}

int CDecoderProgrammer::DirectWriteByte(uint8_t* buffer, int cv, int value) {
    int i = Fill(buffer, 0x04, 0x11);
    buffer[i++] = 0x7C;
    buffer[i++] = CvIndex(cv);
    buffer[i++] = LowByte(value);
    buffer[i++] = 0xA1;
    return i;
}

int CDecoderProgrammer::PagedVerify(uint8_t* buffer, int cv, int value) {
    const PagedAddress where = PagedRegister(cv);
    int i = Fill(buffer, 0x04, 0x20);
    buffer[i++] = static_cast<uint8_t>(0x70 | where.reg);
    buffer[i++] = LowByte(value);
    buffer[i++] = where.page;
    buffer[i++] = 0xB0;
    return i;
}

int CDecoderProgrammer::PagedWrite(uint8_t* buffer, int cv, int value) {
    const PagedAddress where = PagedRegister(cv);
    int i = Fill(buffer, 0x04, 0x21);
    buffer[i++] = static_cast<uint8_t>(0x78 | where.reg);
    buffer[i++] = LowByte(value);
    buffer[i++] = where.page;
    buffer[i++] = 0xB1;
    return i;
}

int CDecoderProgrammer::SimpleVerify(uint8_t* buffer, int value) {
    int i = Fill(buffer, 0x03, 0x30);
    buffer[i++] = 0x70;
    buffer[i++] = LowByte(value);
    buffer[i++] = 0xC0;
    return i;
}

int CDecoderProgrammer::SimpleWrite(uint8_t* buffer, int value) {
    int i = Fill(buffer, 0x03, 0x31);
    buffer[i++] = 0x78;
    buffer[i++] = LowByte(value);
    buffer[i++] = 0xC1;
    return i;
}

CDecoderProgrammer::CDecoderProgrammer(CommandStationLink& link, EscapeKey& escape)
    : link_(link), escape_(escape) {}

CDecoderProgrammer::Answer CDecoderProgrammer::Exchange(const uint8_t* packet, int length) {
    if (link_.SendPaced(packet, length) == 0) return Answer::ConnectionLost;
    int result = 0;
    if (link_.ReadProgrammingAnswer(result) == 0) {
        return link_.DeviceGone() ? Answer::ConnectionLost : Answer::None;
    }
    return result == 1 ? Answer::Positive : Answer::Negative;
}

WriteOutcome CDecoderProgrammer::WriteCv(int mode, int cv, int value) {
    const auto cvRange = CvNumberRange(mode);
    if ((cvRange && !cvRange->Holds(cv)) || !CvValueRangeOf(mode).Holds(value)) {
        return WriteOutcome::NotSent;
    }
    uint8_t packet[MaxMessageLength];
    int length = 0;
    switch (mode) {
        case DirectMode:
            length = DirectWriteByte(packet, cv, value);
            break;
        case AddressOnlyMode:
            length = PagedWrite(packet, 1, value);
            break;
        case RegisterMode:
        case PagedMode:
            length = PagedWrite(packet, cv, value);
            break;
        case SimpleMode:
            length = SimpleWrite(packet, value);
            break;
        default:
            return WriteOutcome::NotSent;
    }
    switch (Exchange(packet, length)) {
        case Answer::Positive:
            return WriteOutcome::Confirmed;
        case Answer::Negative:
            return WriteOutcome::Refused;
        case Answer::None:
            return WriteOutcome::NoAnswer;
        case Answer::ConnectionLost:
            break;
    }
    return WriteOutcome::ConnectionLost;
}

ReadOutcome CDecoderProgrammer::ReadCv(int mode, int cv, std::optional<int>& value,
                                       std::string& onePattern, std::string& zeroPattern,
                                       ValueWindow* valueWindow, ProgressBar* progress) {
    value.reset();
    const auto cvRange = CvNumberRange(mode);
    if (cvRange && !cvRange->Holds(cv)) return ReadOutcome::NotSent;
    switch (mode) {
        case AddressOnlyMode:
            return ScanPaged(1, value, valueWindow, progress);
        case RegisterMode:
        case PagedMode:
            return ScanPaged(cv, value, valueWindow, progress);
        case SimpleMode:
            return ScanSimple(value, valueWindow, progress);
        default:
            return ReadDirect(cv, value, onePattern, zeroPattern, progress);
    }
}

ReadOutcome CDecoderProgrammer::ReadDirect(int cv, std::optional<int>& value,
                                           std::string& onePattern, std::string& zeroPattern,
                                           ProgressBar* progress) {
    ResetProgress(progress, DirectProgressMaximum);
    value.reset();
    std::string ones = UnknownPattern;
    std::string zeros = UnknownPattern;
    // The caller holds unknown patterns unless the whole read succeeds.
    onePattern = ones;
    zeroPattern = zeros;

    // A step that is not answered in full ends the read: its bits are not known.
    const auto failed = [progress](Answer answer) {
        ClearProgress(progress);
        return answer == Answer::ConnectionLost ? ReadOutcome::ConnectionLost
                                                : ReadOutcome::NoAnswer;
    };
    // Escape ends the read before its next packet, as it ends a scan; the bits read so far are
    // no value.
    const auto stopped = [this, progress] {
        if (!escape_.Down()) return false;
        ClearProgress(progress);
        return true;
    };
    uint8_t packet[MaxMessageLength];
    int bits = 0;
    for (int bit = 0; bit < BitsPerCv; ++bit) {
        const int at = BitsPerCv - 1 - bit;
        if (stopped()) return ReadOutcome::Stopped;
        const Answer one = Exchange(packet, DirectVerifyBit(packet, cv, bit, 1));
        if (one != Answer::Positive && one != Answer::Negative) return failed(one);
        StepProgress(progress);
        ones[at] = one == Answer::Positive ? '1' : '0';

        if (stopped()) return ReadOutcome::Stopped;
        const Answer zero = Exchange(packet, DirectVerifyBit(packet, cv, bit, 0));
        if (zero != Answer::Positive && zero != Answer::Negative) return failed(zero);
        StepProgress(progress);
        zeros[at] = zero == Answer::Positive ? '1' : '0';

        // A sound decoder answers exactly one of the two verifies positive.
        if (ones[at] == zeros[at]) {
            ClearProgress(progress);
            return ReadOutcome::NothingConfirmed;
        }
        if (ones[at] == '1') bits |= 1 << bit;
    }
    ClearProgress(progress);
    value = bits;
    onePattern = ones;
    zeroPattern = zeros;
    return ReadOutcome::Read;
}

ReadOutcome CDecoderProgrammer::ScanPaged(int cv, std::optional<int>& value,
                                          ValueWindow* valueWindow, ProgressBar* progress) {
    return Scan(0, PagedLastCandidate, PagedVerify, cv, value, valueWindow, progress);
}

ReadOutcome CDecoderProgrammer::ScanSimple(std::optional<int>& value, ValueWindow* valueWindow,
                                           ProgressBar* progress) {
    const auto verify = [](uint8_t* buffer, int, int candidate) {
        return SimpleVerify(buffer, candidate);
    };
    return Scan(SimpleFirstCandidate, SimpleLastCandidate, verify, 0, value, valueWindow, progress);
}

ReadOutcome CDecoderProgrammer::Scan(int first, int last, int (*verify)(uint8_t*, int, int), int cv,
                                     std::optional<int>& value, ValueWindow* valueWindow,
                                     ProgressBar* progress) {
    value.reset();
    ResetProgress(progress, last);
    uint8_t packet[MaxMessageLength];
    ReadOutcome outcome = ReadOutcome::NothingConfirmed;
    for (int candidate = first; candidate <= last; ++candidate) {
        if (escape_.Down()) {
            outcome = ReadOutcome::Stopped;
            break;
        }
        ShowText(valueWindow, Format("%d ?", candidate));
        const Answer answer = Exchange(packet, verify(packet, cv, candidate));
        if (answer == Answer::None || answer == Answer::ConnectionLost) {
            outcome = answer == Answer::None ? ReadOutcome::NoAnswer : ReadOutcome::ConnectionLost;
            break;
        }
        StepProgress(progress);
        if (answer == Answer::Positive) {
            value = candidate;
            ShowText(valueWindow, Format("%d", candidate));
            ClearProgress(progress);
            return ReadOutcome::Read;
        }
    }
    // The window keeps no candidate: it would read like a value.
    ShowText(valueWindow, "");
    ClearProgress(progress);
    return outcome;
}
