// SPDX-License-Identifier: GPL-3.0-or-later
#include "encodedpictures.h"

#include <QBuffer>
#include <QPainter>
#include <cstdlib>

QImage EncodedSource() {
    QImage image(EncodedWidth, EncodedHeight, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 0));
    QPainter painter(&image);
    painter.fillRect(32, 0, 32, 32, QColor(0, 255, 0));
    painter.fillRect(48, 16, 16, 16, QColor(0, 0, 255));
    return image;
}

QByteArray EncodedPicture(const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // PNG at its best compression, JPEG at a quality that keeps the colours close.
    EncodedSource().save(&buffer, format, QByteArray(format) == "png" ? 0 : 90);
    return bytes;
}

bool Near(QRgb a, QRgb b, int tolerance) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}
