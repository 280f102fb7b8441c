// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QRect>

#include "momentumstepper.h"

class QPainter;

// What a speed display adds while its loco walks towards the operator's target: a column of 14
// segments along the display's right edge, one per speed step, green while the loco speeds up
// and orange while it brakes, and the arrow of a turn still to come drawn as an outline. A
// steady loco shows nothing of it, so the display looks as it always did.
//
// Speeding up: the reached steps filled green, the steps still to come outlined green.
// Braking: the steps the loco keeps filled grey, the steps it still sheds filled orange.
namespace MomentumGauge {

constexpr int Left = 98;
constexpr int Width = 6;
constexpr int Bottom = 116;  // one below the lowest segment
constexpr int SegmentPitch = 8;
constexpr int SegmentHeight = 7;

inline QColor Accelerating() { return QColor(0, 208, 0); }
inline QColor Braking() { return QColor(255, 128, 0); }
inline QColor Kept() { return QColor(127, 127, 127); }

// Segment of speed step 1..14 inside the 106 x 120 display.
QRect Segment(int step);

}  // namespace MomentumGauge

// Paints the gauge over a display painted at the painter's origin; nothing while steady.
void PaintMomentumGauge(QPainter& painter, DriveState actual, DriveState target,
                        MomentumStepper::Trend trend);
