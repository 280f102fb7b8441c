// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QPainter;
class QRect;

// A grooved frame: a dark line with a light line inside it on the top and left, the reverse on
// the bottom and right.
void DrawEtchedEdge(QPainter& painter, const QRect& rect);
