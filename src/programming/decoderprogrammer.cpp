#include "decoderprogrammer.h"

namespace {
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
