// SPDX-License-Identifier: GPL-3.0-or-later
#include "resourcebitmap.h"

#include <QPainter>
#include <QString>

#include "resourceregistry.h"

int CResourceBitmap::LoadFromResource(int number) {
    bitmap_ = QImage();
    RegisterMovenaResources();
    QImage loaded(QStringLiteral(":/bitmaps/%1.bmp").arg(number), "BMP");
    if (loaded.isNull()) return 0;
    bitmap_ = std::move(loaded);
    return 1;
}

void CResourceBitmap::Draw(QPainter& surface, int x, int y) const {
    if (bitmap_.isNull()) return;
    // A plain copy: the bitmap replaces what was there, whatever the surface's mode.
    surface.save();
    surface.setCompositionMode(QPainter::CompositionMode_Source);
    surface.drawImage(x, y, bitmap_);
    surface.restore();
}
