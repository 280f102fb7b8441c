// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "movenadoc.h"

// What one loco definition says of its functions F1..F28: a label each (empty = none) and which
// of them act only while pressed. Index and bit 0 (the light) are not used.
struct LocoFunctions {
    std::array<std::string, CMovenaDoc::HighestFunction + 1> Labels;
    uint32_t Momentary = 0;  // bit n = Fn

    bool operator==(const LocoFunctions&) const = default;

    static LocoFunctions Of(const CMovenaDoc& doc, int address) {
        const LocoDefinition& loco = doc.Definition(address);
        return {loco.FunctionLabels, loco.MomentaryFunctions};
    }
    void StoreInto(LocoDefinition& loco) const {
        loco.FunctionLabels = Labels;
        loco.FunctionLabels[0].clear();
        // Only F1..F28 can be marked.
        constexpr uint32_t Marked = ((1u << CMovenaDoc::HighestFunction) - 1) << 1;
        loco.MomentaryFunctions = Momentary & Marked;
    }
};
