// SPDX-License-Identifier: GPL-3.0-or-later
#include "panelgeometry.h"

namespace PanelGeometry {

DisplayArea HitDisplayArea(const QRect& display, QPoint point) {
    const int l = display.left();
    const int t = display.top();
    const int r = display.left() + display.width();
    const int b = display.top() + display.height();
    if (FromEdges(l, t, l + 16, b).contains(point)) return DisplayArea::Light;
    if (FromEdges(l + 32, t, r, t + 40).contains(point)) return DisplayArea::Forward;
    if (FromEdges(l + 32, b - 40, r, b).contains(point)) return DisplayArea::Reverse;
    return DisplayArea::None;
}

}  // namespace PanelGeometry
