// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>

// Where a loco selector item puts its parts, from the item's rectangle. Everything an item
// draws is clipped to that rectangle, so a picture taller than 34 pixels is cut off at its foot.

constexpr int LocoItemHeight = 44;

// The picture, at its own size, below the name.
constexpr QPoint LocoItemPictureOrigin(const QRect& item) {
    return QPoint(item.left() + 2, item.top() + 10);
}

// The top-left corner of the name's text.
constexpr QPoint LocoItemNameOrigin(const QRect& item) {
    return QPoint(item.left() + 2, item.top());
}

// The 1-pixel frame of a selected item runs along the item's outermost pixels.
constexpr QRect LocoItemFrameOutline(const QRect& item) { return item.adjusted(0, 0, -1, -1); }
