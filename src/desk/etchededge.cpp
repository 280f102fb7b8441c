// SPDX-License-Identifier: GPL-3.0-or-later
#include "etchededge.h"

#include <QPainter>
#include <QRect>

#include "deskcolors.h"

namespace {

// One line of the frame; the right and bottom ends are exclusive.
void Row(QPainter& painter, int left, int right, int y, QColor color) {
    if (right > left) painter.fillRect(left, y, right - left, 1, color);
}
void Column(QPainter& painter, int x, int top, int bottom, QColor color) {
    if (bottom > top) painter.fillRect(x, top, 1, bottom - top, color);
}

// The dark lines first, so the light ones own the bottom-left and top-right corners.
void Bevel(QPainter& painter, int l, int t, int r, int b, QColor topLeft, QColor bottomRight) {
    Row(painter, l, r, t, topLeft);
    Column(painter, l, t, b, topLeft);
    Row(painter, l, r, b - 1, bottomRight);
    Column(painter, r - 1, t, b, bottomRight);
}

}  // namespace

void DrawEtchedEdge(QPainter& painter, const QRect& rect) {
    const int l = rect.left();
    const int t = rect.top();
    const int r = rect.left() + rect.width();
    const int b = rect.top() + rect.height();
    Bevel(painter, l, t, r, b, DeskColors::EdgeShadow(), DeskColors::EdgeHighlight());
    Bevel(painter, l + 1, t + 1, r - 1, b - 1, DeskColors::EdgeHighlight(),
          DeskColors::EdgeShadow());
}
