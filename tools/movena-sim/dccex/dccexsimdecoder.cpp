// SPDX-License-Identifier: GPL-3.0-or-later
#include "dccexsimdecoder.h"

DccExSimDecoder::DccExSimDecoder() {
    SetCv(1, 3);
    SetCv(7, 16);
    SetCv(8, 13);
    SetCv(17, 192);
    SetCv(18, 0);
    SetCv(29, 6);
}

int DccExSimDecoder::Address() const {
    if (!LongAddress()) return Cv(1);
    // The top two bits of CV17 mark the long form; the rest are the address's high part.
    return (Cv(17) & 0x3F) * 256 + Cv(18);
}

bool DccExSimDecoder::WriteAddress(int address) {
    if (address < 1 || address > MaxAddress) return false;
    if (address <= MaxShortAddress) {
        SetCv(1, static_cast<uint8_t>(address));
        SetCv(29, static_cast<uint8_t>(Cv(29) & ~LongAddressBit));
    } else {
        SetCv(17, static_cast<uint8_t>(192 + address / 256));
        SetCv(18, static_cast<uint8_t>(address % 256));
        SetCv(29, static_cast<uint8_t>(Cv(29) | LongAddressBit));
    }
    SetCv(19, 0);
    SetCv(20, 0);
    return true;
}
