// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// Why a pick is refused: the loco runs on another panel, which keeps it. The desk's status bar
// and the remote throttles say it in the same words. panel counts from 0.
inline std::string DrivenElsewhereText(int address, int panel) {
    return "Lok " + std::to_string(address) + " fährt schon auf Regler " +
           std::to_string(panel + 1) + ".";
}
