// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "programmingoutcome.h"

class CommandStationLink;
class EscapeKey;
class ProgressBar;
class ValueWindow;

// Decoder programming on the programming track: writes a CV with one programming packet, reads
// it with verify packets, bit by bit in direct mode or by trying candidate values in the other
// modes. Every step is a paced send and the station's programming answer, so a call blocks its
// thread until the decoder has answered; no state survives a call.
//
// WriteCv and ReadCv send only what the mode can carry (see CvNumberRange and CvValueRange):
// a CV number or value outside is refused before a byte goes out, never cut to fit. The message
// builders fill a buffer with one programming packet and return its length; the buffer must
// hold MaxMessageLength bytes. They take what they are given as it comes: the direct ones the
// low 8 bits of the CV number, the paged ones CV numbers up to 1020.
class CDecoderProgrammer {
public:
    static constexpr int MaxMessageLength = 8;

    // The programming modes as the dialog passes them; any other value reads in direct mode and
    // writes nothing.
    static constexpr int DirectMode = 11;
    static constexpr int AddressOnlyMode = 12;
    static constexpr int RegisterMode = 13;
    static constexpr int PagedMode = 14;
    static constexpr int SimpleMode = 15;

    // A direct-mode read's bit pattern before the read has succeeded, most significant bit
    // first.
    static constexpr const char* UnknownPattern = "????????";

    // A read asks `escape` before every packet: a scan before every candidate, a direct read
    // before every verify of a bit.
    CDecoderProgrammer(CommandStationLink& link, EscapeKey& escape);

    // One packet and its answer; nothing is retried.
    WriteOutcome WriteCv(int mode, int cv, int value);
    // value holds a number only when the read ends with Read; a failed read leaves none, not
    // the bits or the candidate it got to. The patterns are only written by a direct-mode read.
    // Either display may be null.
    ReadOutcome ReadCv(int mode, int cv, std::optional<int>& value, std::string& onePattern,
                       std::string& zeroPattern, ValueWindow* valueWindow, ProgressBar* progress);

    // Reads the eight bits of the CV, each verified as 1 and as 0 (16 packets). Unless the read
    // succeeds the patterns stay unknown.
    ReadOutcome ReadDirect(int cv, std::optional<int>& value, std::string& onePattern,
                           std::string& zeroPattern, ProgressBar* progress);
    // Tries the values 0 to 255 of the CV in register or paged mode until one is answered
    // positive. A failed scan leaves the value window empty.
    ReadOutcome ScanPaged(int cv, std::optional<int>& value, ValueWindow* valueWindow,
                          ProgressBar* progress);
    // Tries the addresses 1 to 99 in simple mode.
    ReadOutcome ScanSimple(std::optional<int>& value, ValueWindow* valueWindow,
                           ProgressBar* progress);

    // Direct mode: does bit `bit` (0..7) of the CV hold `value` (0 or 1)?
    static int DirectVerifyBit(uint8_t* buffer, int cv, int bit, int value);
    // Direct mode: write the byte into the CV.
    static int DirectWriteByte(uint8_t* buffer, int cv, int value);
    // Register or paged mode: does the CV's register on its page hold the value?
    static int PagedVerify(uint8_t* buffer, int cv, int value);
    // Register or paged mode: write the value into the CV's register on its page.
    static int PagedWrite(uint8_t* buffer, int cv, int value);
    // Simple mode: does register 1 (the address) hold the value?
    static int SimpleVerify(uint8_t* buffer, int value);
    // Simple mode: write the value into register 1.
    static int SimpleWrite(uint8_t* buffer, int value);

    // The register (0..7, the number minus one) and page that reach a CV in paged mode; CV 0
    // is register 8 on page 1.
    struct PagedAddress {
        uint8_t reg;
        uint8_t page;
    };
    static PagedAddress PagedRegister(int cv);

private:
    enum class Answer { Positive, Negative, None, ConnectionLost };
    // Sends one packet and reads the programming answer.
    Answer Exchange(const uint8_t* packet, int length);
    // Tries the candidates first to last, each built by verify; progress runs from 0 to last.
    ReadOutcome Scan(int first, int last, int (*verify)(uint8_t*, int, int), int cv,
                     std::optional<int>& value, ValueWindow* valueWindow, ProgressBar* progress);

    CommandStationLink& link_;
    EscapeKey& escape_;
};
