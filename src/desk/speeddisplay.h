// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QFont>
#include <QPoint>

#include "resourcebitmap.h"

class QPainter;
struct ThrottleSlot;

// Paints one throttle panel's speed display: a black 106 x 120 field with the headlight lamp,
// the direction arrow and the speed in km/h with a shadow; an empty slot leaves the field
// black. Pixels follow fixed rules (a row from x1 to x2 covers x1 <= x < x2), so the look is
// the same on every machine apart from the font's rendering.
class CSpeedDisplay {
public:
    static constexpr int Width = 106;
    static constexpr int Height = 120;
    static constexpr int LampOnBitmap = 103;
    static constexpr int LampOffBitmap = 104;
    static constexpr QPoint LampPosition{4, 8};
    // The number's right edge and the top of its character cell.
    static constexpr int NumberRight = 92;
    static constexpr int NumberTop = 36;
    static constexpr int NumberCellHeight = 54;
    static constexpr int ShadowCopies = 5;

    // Loads the lamp bitmaps once; one that cannot be loaded is simply not drawn.
    CSpeedDisplay();

    // Paints the field with its top-left corner at the painter's origin.
    void Paint(QPainter& painter, const ThrottleSlot& slot, int kmh, QColor face,
               QColor shadow) const;

private:
    void PaintForwardArrow(QPainter& painter, QColor face, QColor shadow) const;
    void PaintReverseArrow(QPainter& painter, QColor face, QColor shadow) const;
    void PaintNumber(QPainter& painter, int kmh, QColor face, QColor shadow) const;

    CResourceBitmap lampOn_;
    CResourceBitmap lampOff_;
    QFont numberFont_;
};
