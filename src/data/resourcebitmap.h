// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>

class QPainter;

// One of the program's own bitmaps (103 lamp on, 104 lamp off, 128 logo), taken from the
// compiled-in resources by number.
class CResourceBitmap {
public:
    // 1 when bitmap number was found and read; 0 otherwise. A bitmap loaded before is released
    // first either way.
    int LoadFromResource(int number);

    // Copies the whole bitmap unchanged, at its own size, with its top-left corner at (x, y);
    // nothing when none is loaded.
    void Draw(QPainter& surface, int x, int y) const;

    bool IsLoaded() const { return !bitmap_.isNull(); }
    int Width() const { return bitmap_.width(); }
    int Height() const { return bitmap_.height(); }

private:
    QImage bitmap_;
};
