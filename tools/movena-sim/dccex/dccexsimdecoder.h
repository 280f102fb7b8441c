// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// The decoder on the simulated station's programming track: CV 1 to 1024 and the address rules
// of CV 1, 17, 18, 19 and 29. Out of the box it answers to short address 3 (CV1 = 3, CV29 = 6)
// and holds 192/0 in CV17/18, the start of the long range.
class DccExSimDecoder {
public:
    static constexpr int Cvs = 1024;
    static constexpr int MaxShortAddress = 127;
    static constexpr int MaxAddress = 10239;
    // CV29 bit 5: the decoder answers to its long address.
    static constexpr uint8_t LongAddressBit = 0x20;

    DccExSimDecoder();

    static bool ValidCv(int cv) { return cv >= 1 && cv <= Cvs; }
    uint8_t Cv(int cv) const { return cvs_[static_cast<size_t>(cv - 1)]; }
    // Sets a CV as a preset or a test does, read-only ones included.
    void SetCv(int cv, uint8_t value) { cvs_[static_cast<size_t>(cv - 1)] = value; }
    // CV 7 (version) and 8 (manufacturer) cannot be written: such a write fails.
    static bool Writable(int cv) { return cv != 7 && cv != 8; }

    bool LongAddress() const { return (Cv(29) & LongAddressBit) != 0; }
    // The address the decoder answers to: the long one when CV29 says so, else CV1.
    int Address() const;
    // The consist address of CV19 (0 when none); a decoder in a consist drives on it.
    int ConsistAddress() const { return Cv(19) & 0x7F; }
    // 1..127 into CV1 with CV29 bit 5 cleared; 128..10239 into CV17/18 with it set. The
    // consist CVs 19 and 20 are cleared. False for an address outside 1..10239.
    bool WriteAddress(int address);

    // A muted decoder never acknowledges: every operation on it fails.
    bool Muted = false;

private:
    std::array<uint8_t, Cvs> cvs_{};
};
