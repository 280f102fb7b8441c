// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

class CommandStationLink;
class EscapeKey;
class ProgressBar;
class ValueWindow;

// Decoder programming on the programming track: writes a CV with one programming packet, reads
// it with verify packets, bit by bit in direct mode or by trying candidate values in the other
// modes. Every step is a paced send and the station's programming answer, so a call blocks its
// thread until the decoder has answered; no state survives a call.
//
// The message builders fill a buffer with one programming packet and return its length; the
// buffer must hold MaxMessageLength bytes. CV numbers and values are bytes: only their low 8
// bits are used.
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

    // The scans ask `escape` before every candidate.
    CDecoderProgrammer(CommandStationLink& link, EscapeKey& escape);

    // 1 when the station acknowledged the write and the decoder answered positive, else 0.
    int WriteCv(int mode, int cv, int value);
    // 1 on success. value is 0 before anything is sent; the patterns are only written by a
    // direct-mode read. Either display may be null.
    int ReadCv(int mode, int cv, int& value, std::string& onePattern, std::string& zeroPattern,
               ValueWindow* valueWindow, ProgressBar* progress);

    // Reads the eight bits of the CV, each verified as 1 and as 0 (16 packets). On failure the
    // value keeps the bits decided so far and the patterns stay unknown.
    int ReadDirect(int cv, int& value, std::string& onePattern, std::string& zeroPattern,
                   ProgressBar* progress);
    // Tries the values 0 to 255 of the CV in register or paged mode until one is answered
    // positive.
    int ScanPaged(int cv, int& value, ValueWindow* valueWindow, ProgressBar* progress);
    // Tries the addresses 1 to 99 in simple mode.
    int ScanSimple(int& value, ValueWindow* valueWindow, ProgressBar* progress);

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

    // The register (0..7, the number minus one) and page that reach a CV in paged mode.
    struct PagedAddress {
        uint8_t reg;
        uint8_t page;
    };
    static PagedAddress PagedRegister(int cv);

private:
    // Sends one packet and reads the programming answer: 1 with result set when it came.
    int Exchange(const uint8_t* packet, int length, int& result);
    // Tries the candidates first to last, each built by verify; progress runs from 0 to last.
    int Scan(int first, int last, int (*verify)(uint8_t*, int, int), int cv, int& value,
             ValueWindow* valueWindow, ProgressBar* progress);

    CommandStationLink& link_;
    EscapeKey& escape_;
};
