// SPDX-License-Identifier: GPL-3.0-or-later
#include "momentumgauge.h"

#include <QPainter>

namespace {

void Row(QPainter& painter, int x1, int x2, int y, QColor color) {
    if (x2 > x1) painter.fillRect(x1, y, x2 - x1, 1, color);
}

void Outline(QPainter& painter, const QRect& box, QColor color) {
    painter.fillRect(box.left(), box.top(), box.width(), 1, color);
    painter.fillRect(box.left(), box.bottom(), box.width(), 1, color);
    painter.fillRect(box.left(), box.top(), 1, box.height(), color);
    painter.fillRect(box.right(), box.top(), 1, box.height(), color);
}

// The arrow of the direction still to come, as an outline where its solid arrow stands.
void PendingArrow(QPainter& painter, int direction, QColor color) {
    if (direction == 1) {
        for (int y = 15; y <= 29; ++y) {
            const int half = 2 * (y - 14);
            if (y == 29) {
                Row(painter, 56 - half, 56 + half, y, color);
            } else {
                Row(painter, 56 - half, 56 - half + 1, y, color);
                Row(painter, 56 + half - 1, 56 + half, y, color);
            }
        }
        return;
    }
    for (int k = 0; k <= 15; ++k) {
        const int y = 94 + k;
        const int left = 24 + 2 * k;
        const int right = 88 - 2 * k;
        if (k == 0) {
            Row(painter, left, right, y, color);
        } else {
            Row(painter, left, left + 1, y, color);
            Row(painter, right - 1, right, y, color);
        }
    }
}

}  // namespace

namespace MomentumGauge {

QRect Segment(int step) { return QRect(Left, Bottom - SegmentPitch * step, Width, SegmentHeight); }

}  // namespace MomentumGauge

void PaintMomentumGauge(QPainter& painter, DriveState actual, DriveState target,
                        MomentumStepper::Trend trend) {
    using namespace MomentumGauge;
    if (trend == MomentumStepper::Trend::Steady) return;
    const bool turning = actual.Direction != target.Direction;
    if (trend == MomentumStepper::Trend::Accelerating) {
        for (int s = 1; s <= actual.Step; ++s) painter.fillRect(Segment(s), Accelerating());
        for (int s = actual.Step + 1; s <= target.Step; ++s) {
            Outline(painter, Segment(s), Accelerating());
        }
        return;
    }
    // Braking; for a turn the loco sheds every step before it turns.
    const int kept = turning ? 0 : target.Step;
    for (int s = 1; s <= actual.Step; ++s) {
        painter.fillRect(Segment(s), s <= kept ? Kept() : Braking());
    }
    if (turning) PendingArrow(painter, target.Direction, Braking());
}
