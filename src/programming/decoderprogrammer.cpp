// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoderprogrammer.h"

#include <cstdio>

#include "commandstationlink.h"
#include "escapekey.h"
#include "progressbar.h"
#include "valuewindow.h"

namespace {
// The progress bar of a direct-mode read counts its 16 verify packets.
constexpr int DirectProgressMaximum = 15;
// Register and paged mode try every byte value; simple mode tries the short addresses 1 to 99.
constexpr int PagedLastCandidate = 255;
constexpr int SimpleFirstCandidate = 1;
constexpr int SimpleLastCandidate = 99;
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
    const int c = LowByte(cv);
    if (c <= 8) return {static_cast<uint8_t>((c - 1) & 7), 1};
    return {static_cast<uint8_t>((c - 1) % 4), static_cast<uint8_t>((c - 1) / 4 + 1)};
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

int CDecoderProgrammer::Exchange(const uint8_t* packet, int length, int& result) {
    // Without a link the send refuses and the answer simply does not come; the reads rely on
    // that and do not look at the send's result.
    link_.SendPaced(packet, length);
    return link_.ReadProgrammingAnswer(result);
}

int CDecoderProgrammer::WriteCv(int mode, int cv, int value) {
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
            return 0;
    }
    if (link_.SendPaced(packet, length) == 0) return 0;
    int result = 0;
    return link_.ReadProgrammingAnswer(result) == 1 && result == 1 ? 1 : 0;
}

int CDecoderProgrammer::ReadCv(int mode, int cv, int& value, std::string& onePattern,
                               std::string& zeroPattern, ValueWindow* valueWindow,
                               ProgressBar* progress) {
    value = 0;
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

int CDecoderProgrammer::ReadDirect(int cv, int& value, std::string& onePattern,
                                   std::string& zeroPattern, ProgressBar* progress) {
    ResetProgress(progress, DirectProgressMaximum);
    value = 0;
    std::string ones = UnknownPattern;
    std::string zeros = UnknownPattern;
    // The caller holds unknown patterns unless the whole read succeeds.
    onePattern = ones;
    zeroPattern = zeros;

    uint8_t packet[MaxMessageLength];
    bool sound = true;
    for (int bit = 0; bit < BitsPerCv && sound; ++bit) {
        const int at = BitsPerCv - 1 - bit;
        int result = 0;
        if (!Exchange(packet, DirectVerifyBit(packet, cv, bit, 1), result)) {
            sound = false;
            break;
        }
        StepProgress(progress);
        ones[at] = result == 1 ? '1' : '0';

        if (!Exchange(packet, DirectVerifyBit(packet, cv, bit, 0), result)) {
            sound = false;
            break;
        }
        StepProgress(progress);
        zeros[at] = result == 1 ? '1' : '0';

        // A sound decoder answers exactly one of the two verifies positive.
        if (ones[at] == '1' && zeros[at] == '0') {
            value |= 1 << bit;
        } else if (ones[at] == '0' && zeros[at] == '1') {
            value &= ~(1 << bit);
        } else {
            sound = false;
        }
    }
    ClearProgress(progress);
    if (!sound) return 0;
    onePattern = ones;
    zeroPattern = zeros;
    return 1;
}

int CDecoderProgrammer::ScanPaged(int cv, int& value, ValueWindow* valueWindow,
                                  ProgressBar* progress) {
    return Scan(0, PagedLastCandidate, PagedVerify, cv, value, valueWindow, progress);
}

int CDecoderProgrammer::ScanSimple(int& value, ValueWindow* valueWindow, ProgressBar* progress) {
    const auto verify = [](uint8_t* buffer, int, int candidate) {
        return SimpleVerify(buffer, candidate);
    };
    return Scan(SimpleFirstCandidate, SimpleLastCandidate, verify, 0, value, valueWindow, progress);
}

int CDecoderProgrammer::Scan(int first, int last, int (*verify)(uint8_t*, int, int), int cv,
                             int& value, ValueWindow* valueWindow, ProgressBar* progress) {
    value = 0;
    ResetProgress(progress, last);
    uint8_t packet[MaxMessageLength];
    for (int candidate = first; candidate <= last; ++candidate) {
        if (escape_.Down()) break;
        ShowText(valueWindow, Format("%d ?", candidate));
        int result = 0;
        if (!Exchange(packet, verify(packet, cv, candidate), result)) break;
        StepProgress(progress);
        if (result == 1) {
            value = candidate;
            ShowText(valueWindow, Format("%d", candidate));
            ClearProgress(progress);
            return 1;
        }
    }
    ShowText(valueWindow, "0");
    ClearProgress(progress);
    return 0;
}
