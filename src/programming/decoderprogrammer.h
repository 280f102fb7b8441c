#pragma once

#include <cstdint>

// Decoder programming on the programming track. The message builders fill a buffer with one
// programming packet and return its length; the buffer must hold MaxMessageLength bytes.
// CV numbers and values are bytes: only their low 8 bits are used.
class CDecoderProgrammer {
public:
    static constexpr int MaxMessageLength = 8;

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
};
