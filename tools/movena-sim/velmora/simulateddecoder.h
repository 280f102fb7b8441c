// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>

// The decoder on the simulated programming track: CV 1 to 1024 in memory, starting from the
// values a new decoder has (address 3, 28 speed steps, analog operation allowed). CV 7 (version)
// and CV 8 (manufacturer) are read only, as on a real decoder, which gives a way to see a write
// answered negative.
class SimulatedDecoder {
public:
    static constexpr int FirstCv = 1;
    static constexpr int LastCv = 1024;

    SimulatedDecoder();

    static bool ValidCv(int cv) { return cv >= FirstCv && cv <= LastCv; }
    static bool ReadOnlyCv(int cv) { return cv == 7 || cv == 8; }

    // The CV that register r (0 to 7, the register number minus one) on a page stands for.
    // Registers 1 to 4 are the page's window of four CVs; page 1 starts at CV 1, and page 0
    // stands for page 256, the last window (CV 1021 to 1024). Registers 5 to 8 are not paged:
    // register r is CV r + 1, so page 1 covers CV 1 to 8 and the physical register and
    // address-only modes find register 1 at CV 1.
    static int RegisterCv(int reg, int page);

    // -1 for a CV outside 1..1024.
    int Cv(int cv) const;
    // Sets a CV unconditionally (presets, control commands); false outside 1..1024.
    bool SetCv(int cv, uint8_t value);

    bool VerifyByte(int cv, uint8_t value) const;
    bool VerifyBit(int cv, int bit, int value) const;
    // False when the CV does not exist or is read only; the memory is unchanged then.
    bool WriteByte(int cv, uint8_t value);
    bool WriteBit(int cv, int bit, int value);

private:
    std::array<uint8_t, LastCv + 1> cvs_{};
};
