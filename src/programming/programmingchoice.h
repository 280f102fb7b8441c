// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>

#include "decoderprogrammer.h"

// What the programming dialog was last set to: the mode, the CV number and the value (none at
// first and after a failed read). The application keeps it while it runs, so the dialog opens
// again where the operator left it.
struct ProgrammingChoice {
    int Mode = CDecoderProgrammer::DirectMode;
    uint32_t CvNumber = 1;
    std::optional<uint32_t> CvValue;
    // The value is what a read found: it goes when the mode or the CV changes.
    bool CvValueRead = false;
};
