// SPDX-License-Identifier: GPL-3.0-or-later
#include "dibpicture.h"

#include <QFile>
#include <QPainter>
#include <cstdlib>

int CDibPicture::LoadFile(const QString& path) {
    dib_.reset();
    palette_.reset();
    width_ = 0;
    height_ = 0;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return 0;
    dib_ = ReadBitmapFile(file);
    file.close();
    if (!dib_) return 0;
    width_ = DibPixelWidth(*dib_);
    // The picture as seen is as high as its rows, whichever way round they are stored.
    height_ = std::abs(DibPixelHeight(*dib_));

    DibPalette palette;
    if (MakeDibPalette(*dib_, palette) == 0) return 0;
    palette_ = std::move(palette);
    return 1;
}

void CDibPicture::Draw(QPainter& surface, int x, int y) const {
    if (!dib_) return;
    DrawDib(surface, QRect(x, y, width_, height_), &*dib_, QRect(0, 0, width_, height_),
            palette_ ? &*palette_ : nullptr);
}
