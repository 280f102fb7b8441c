// SPDX-License-Identifier: GPL-3.0-or-later
#include "simulateddecoder.h"

// cvs_ is zero-initialized, so every CV not set here reads 0.
SimulatedDecoder::SimulatedDecoder() {
    cvs_[1] = 3;     // short address
    cvs_[2] = 0;     // start voltage
    cvs_[3] = 5;     // acceleration
    cvs_[4] = 5;     // deceleration
    cvs_[7] = 0x10;  // version 1.0
    cvs_[8] = 13;    // manufacturer: public domain and do-it-yourself decoders
    cvs_[17] = 192;  // long address, high byte with its two leading bits
    cvs_[29] = 6;    // 28 speed steps, analog operation allowed
}

// For example, reg 2 (register 3) on page 3 gives (3-1)*4+2+1 = 11. Page 0 uses window 256, which
// gives CV 1021 to 1024, and reg 5 gives CV 6 on every page.
int SimulatedDecoder::RegisterCv(int reg, int page) {
    // Masked to 0..7, so a wider register field still lands on register 1 to 8.
    reg &= 7;
    if (reg >= 4) return reg + 1;
    const int window = page == 0 ? 256 : page;
    return (window - 1) * 4 + reg + 1;
}

// Gives an int so that -1 can mark a missing CV, since every byte value 0..255 is a valid content.
int SimulatedDecoder::Cv(int cv) const { return ValidCv(cv) ? cvs_[cv] : -1; }

bool SimulatedDecoder::SetCv(int cv, uint8_t value) {
    if (!ValidCv(cv)) return false;
    cvs_[cv] = value;
    return true;
}

bool SimulatedDecoder::VerifyByte(int cv, uint8_t value) const {
    return ValidCv(cv) && cvs_[cv] == value;
}

bool SimulatedDecoder::VerifyBit(int cv, int bit, int value) const {
    if (!ValidCv(cv) || bit < 0 || bit > 7) return false;
    return ((cvs_[cv] >> bit) & 1) == (value != 0 ? 1 : 0);
}

bool SimulatedDecoder::WriteByte(int cv, uint8_t value) {
    if (!ValidCv(cv) || ReadOnlyCv(cv)) return false;
    cvs_[cv] = value;
    return true;
}

bool SimulatedDecoder::WriteBit(int cv, int bit, int value) {
    if (!ValidCv(cv) || ReadOnlyCv(cv) || bit < 0 || bit > 7) return false;
    const uint8_t mask = static_cast<uint8_t>(1u << bit);
    // Sets or clears only the chosen bit. For example, setting bit 3 of 6 gives 14, and clearing
    // bit 1 of 6 gives 4.
    cvs_[cv] = static_cast<uint8_t>(value != 0 ? (cvs_[cv] | mask) : (cvs_[cv] & ~mask));
    return true;
}
