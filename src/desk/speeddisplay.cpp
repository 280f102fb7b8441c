// SPDX-License-Identifier: GPL-3.0-or-later
#include "speeddisplay.h"

#include <QFontMetrics>
#include <QPainter>

#include "etchededge.h"
#include "throttleslot.h"

namespace {

// A one-pixel row from x1 up to, not including, x2; nothing when the ends meet.
void Row(QPainter& painter, int x1, int x2, int y, QColor color) {
    if (x2 > x1) painter.fillRect(x1, y, x2 - x1, 1, color);
}

// The largest bold "Arial" whose character cell (ascent plus descent) fits the given height.
QFont NumberFont(int cellHeight) {
    QFont font(QStringLiteral("Arial"));
    font.setWeight(QFont::Bold);
    // Crisp edges: every pixel of the number is exactly the face or the shadow colour.
    font.setStyleStrategy(QFont::NoAntialias);
    for (int size = cellHeight; size > 1; --size) {
        font.setPixelSize(size);
        if (QFontMetrics(font).height() <= cellHeight) break;
    }
    return font;
}

}  // namespace

CSpeedDisplay::CSpeedDisplay() : numberFont_(NumberFont(NumberCellHeight)) {
    lampOn_.LoadFromResource(LampOnBitmap);
    lampOff_.LoadFromResource(LampOffBitmap);
}

void CSpeedDisplay::Paint(QPainter& painter, const ThrottleSlot& slot, int kmh, QColor face,
                          QColor shadow) const {
    // Black field; the etched edge keeps only its outermost line, which covers the border.
    DrawEtchedEdge(painter, QRect(0, 0, Width, Height));
    painter.fillRect(1, 1, Width - 2, Height - 2, Qt::black);
    if (!slot.Occupied()) return;

    painter.save();
    const CResourceBitmap& lamp = slot.Headlight == 1 ? lampOn_ : lampOff_;
    lamp.Draw(painter, LampPosition.x(), LampPosition.y());
    if (slot.Direction == 1) {
        PaintForwardArrow(painter, face, shadow);
    } else {
        PaintReverseArrow(painter, face, shadow);
    }
    PaintNumber(painter, kmh, face, shadow);
    painter.restore();
}

// A triangle pointing up; its shadow lies under the base, each row one pixel further right.
void CSpeedDisplay::PaintForwardArrow(QPainter& painter, QColor face, QColor shadow) const {
    for (int y = 14; y <= 29; ++y) Row(painter, 56 - 2 * (y - 14), 56 + 2 * (y - 14), y, face);
    for (int y = 29; y <= 33; ++y) Row(painter, y - 3, y + 57, y, shadow);
}

// A triangle pointing down; its shadow runs along the right edge. Each row's shadow follows its
// face row, and replaces that row's last face pixel.
void CSpeedDisplay::PaintReverseArrow(QPainter& painter, QColor face, QColor shadow) const {
    for (int k = 0; k <= 15; ++k) {
        const int y = 94 + k;
        const int left = 24 + 2 * k;
        const int right = 88 - 2 * k;
        Row(painter, left, right, y, face);
        for (int j = 1; j <= 4; ++j) Row(painter, right - 1, right - 1 + j, y + j - 1, shadow);
    }
}

// Right-aligned at NumberRight, five shadow copies stepping down and right under the face.
void CSpeedDisplay::PaintNumber(QPainter& painter, int kmh, QColor face, QColor shadow) const {
    const QString text = QString::number(kmh);
    // Measured as drawn (fractional advances), so every number ends exactly at the edge.
    const QFontMetricsF metrics(numberFont_);
    const qreal width = metrics.horizontalAdvance(text);
    const qreal baseline = NumberTop + metrics.ascent();
    painter.setFont(numberFont_);
    painter.setPen(shadow);
    for (int k = 0; k < ShadowCopies; ++k) {
        painter.drawText(QPointF(NumberRight + k - width, baseline + k), text);
    }
    painter.setPen(face);
    painter.drawText(QPointF(NumberRight - width, baseline), text);
}
