// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>

// Where the parts of throttle panel i (0..7) sit in the desk's client area. Two rows of four
// panels on a 640 x 480 desk.
namespace PanelGeometry {

// A rectangle given by its edges, right and bottom exclusive.
constexpr QRect FromEdges(int left, int top, int right, int bottom) {
    return QRect(left, top, right - left, bottom - top);
}

// The top-left corner of the panel's selector; everything else is laid out from it.
constexpr QPoint PanelOrigin(int i) { return QPoint(6 + 156 * (i % 4), 12 + 204 * (i / 4)); }

constexpr QRect PanelFrame(QPoint o) {
    return FromEdges(o.x() - 4, o.y() - 8, o.x() + 149, o.y() + 188);
}
// Includes the dropped-down list.
constexpr QRect SelectorRect(QPoint o) { return FromEdges(o.x(), o.y(), o.x() + 145, o.y() + 352); }
constexpr QRect DisplayRect(QPoint o) {
    return FromEdges(o.x(), o.y() + 58, o.x() + 106, o.y() + 178);
}
constexpr QRect SliderRect(QPoint o) {
    return FromEdges(o.x() + 106, o.y() + 58, o.x() + 144, o.y() + 178);
}

// The parts of a speed display that react to a click.
enum class DisplayArea { None, Light, Forward, Reverse };

// Light strip on the left, forward on the upper right, reverse on the lower right; tested in
// that order, the first that holds the point wins.
DisplayArea HitDisplayArea(const QRect& display, QPoint point);

}  // namespace PanelGeometry
