// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogunits.h"

#include <QFontMetrics>

namespace {

// Rounded to the nearest pixel, halves away from zero.
int Scale(int value, int numerator, int denominator) {
    const long long product = static_cast<long long>(value) * numerator;
    const long long half = denominator / 2;
    return static_cast<int>(product >= 0 ? (product + half) / denominator
                                         : (product - half) / denominator);
}

}  // namespace

QSize DialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int alphabetWidth = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // The average over 52 letters, rounded.
    return {(alphabetWidth / 26 + 1) / 2, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& dialogUnits, QSize baseUnits) {
    return {Scale(dialogUnits.x(), baseUnits.width(), 4),
            Scale(dialogUnits.y(), baseUnits.height(), 8),
            Scale(dialogUnits.width(), baseUnits.width(), 4),
            Scale(dialogUnits.height(), baseUnits.height(), 8)};
}
