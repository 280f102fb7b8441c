// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "decoderprogrammer.h"

// The programming dialog's mode list: each item's name, the programming mode it stands for, and
// the one German line under the list that says what the mode is for. The names are the modes'
// own and stay in English.
struct ProgrammingModeItem {
    const char* name;
    int mode;
    const char* purpose;
};

inline constexpr ProgrammingModeItem ProgrammingModeItems[] = {
    {"Direct Addressing Mode", CDecoderProgrammer::DirectMode,
     "Neuere Decoder: jede CV von 1 bis 256"},
    {"Address Only Mode", CDecoderProgrammer::AddressOnlyMode, "Nur die Lokadresse in CV 1"},
    {"Physical Register Mode", CDecoderProgrammer::RegisterMode,
     "Ältere Decoder: Register 1 bis 8"},
    {"Paged Addressing Mode", CDecoderProgrammer::PagedMode, "Ältere Decoder: CV 1 bis 1020"},
    // Written and read in the same range: what is written can be found again.
    {"Simple Rocco/Lenz Mode", CDecoderProgrammer::SimpleMode,
     "Adresse 1 bis 99 schreiben und lesen"},
};

// Modes that do not use the CV number the operator gives.
inline bool IgnoresCvNumber(int mode) {
    return mode == CDecoderProgrammer::AddressOnlyMode || mode == CDecoderProgrammer::SimpleMode;
}

// Modes that read by trying the values in turn.
inline bool IsScanMode(int mode) {
    return mode >= CDecoderProgrammer::AddressOnlyMode && mode <= CDecoderProgrammer::SimpleMode;
}
