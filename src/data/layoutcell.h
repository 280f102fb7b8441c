// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// One cell of the layout grid. Only a layout file fills it; nothing in the program interprets it.
struct LayoutCell {
    static constexpr uint8_t EmptyKind = 255;

    uint8_t Kind = EmptyKind;
    uint8_t State = 0;
    uint8_t Param1 = 0;
    int32_t Param2 = 0;
    int32_t Param3 = 0;
};
