// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <string>

#include "locoitem.h"

class QPainter;

// Paints loco items as every loco list of the program shows them: white, the picture read
// afresh from the images folder (a path ending with '/'), the name with the address at the top,
// and a black frame when selected. Everything is clipped to the item.
class LocoItemPainter {
public:
    explicit LocoItemPainter(std::string imagesFolder = {})
        : imagesFolder_(std::move(imagesFolder)) {}

    void SetImagesFolder(std::string folder) { imagesFolder_ = std::move(folder); }
    const std::string& ImagesFolder() const { return imagesFolder_; }

    // scale 1 is the desk's 640 x 480 layout; at any other the item is laid out in its unscaled
    // pixels and drawn larger as a whole, the picture smoothly. No loco paints an empty white
    // item.
    void Paint(QPainter& surface, const QRect& item, const LocoItem* loco, bool selected,
               double scale = 1.0) const;

private:
    void PaintInUnits(QPainter& surface, const QRect& item, const LocoItem* loco,
                      bool selected) const;

    std::string imagesFolder_;
};
