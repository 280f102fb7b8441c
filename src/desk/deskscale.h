// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <algorithm>
#include <cmath>

// The desk is laid out in the units of its default 640 x 480 window. A larger window shows the
// same layout larger by one factor, the same across and down so nothing is stretched; below
// the default size it stays at its own size. Geometry is scaled here and nowhere else: the
// view, its panels and the status bar ask this for their pixels, and clicks are taken back to
// units before they are tested, so a click lands where its target is drawn.
class DeskScale {
public:
    static constexpr int DesignWidth = 640;
    static constexpr int DesignHeight = 480;
    // Beyond this a panel would outgrow any screen there is.
    static constexpr double MaxFactor = 8.0;

    // The factor for a main window of this size.
    static double ForWindow(QSize window) {
        const double across = static_cast<double>(window.width()) / DesignWidth;
        const double down = static_cast<double>(window.height()) / DesignHeight;
        return std::clamp(std::min(across, down), 1.0, MaxFactor);
    }

    DeskScale() = default;
    explicit DeskScale(double factor)
        : factor_(std::isfinite(factor) ? std::clamp(factor, 1.0, MaxFactor) : 1.0) {}

    double Factor() const { return factor_; }
    bool operator==(const DeskScale&) const = default;

    int Length(int units) const { return static_cast<int>(std::lround(units * factor_)); }
    // Each edge is scaled and rounded on its own, so rectangles that touch in units touch in
    // pixels too.
    QRect Rect(const QRect& units) const {
        const int left = Length(units.left());
        const int top = Length(units.top());
        return QRect(left, top, Length(units.left() + units.width()) - left,
                     Length(units.top() + units.height()) - top);
    }
    // The unit that holds this pixel.
    QPoint ToUnits(QPoint pixel) const {
        return QPoint(static_cast<int>(std::floor(pixel.x() / factor_)),
                      static_cast<int>(std::floor(pixel.y() / factor_)));
    }

private:
    double factor_ = 1.0;
};
