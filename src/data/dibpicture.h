// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

#include "dib.h"

class QPainter;

// A picture loaded from a Windows bitmap file, drawn at its own size.
class CDibPicture {
public:
    // 1 when picture and palette were loaded. 0 when the file cannot be opened or read or is not
    // a drawable bitmap (the picture is then empty), and also when the picture has no colour
    // table to make a palette of: it is loaded all the same and drawn without one.
    int LoadFile(const QString& path);

    // Top-left corner at (x, y); nothing when no picture is loaded.
    void Draw(QPainter& surface, int x, int y) const;

    bool IsLoaded() const { return dib_.has_value(); }
    bool HasPalette() const { return palette_.has_value(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    std::optional<DibBlock> dib_;
    std::optional<DibPalette> palette_;
    int width_ = 0;
    int height_ = 0;
};
