// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturefixtures.h"

#include <QBuffer>
#include <QFile>

QString FixturePath(const char* name) {
    return QStringLiteral(MOVENA_PICTURE_FIXTURES) + QString::fromUtf8(name);
}

QByteArray FixtureBytes(const char* name) {
    QFile file(FixturePath(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

std::uint32_t FileField32(const QByteArray& file, int offset) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(file[offset + i]);
    return value;
}

void SetFileField16(QByteArray& file, int offset, std::uint16_t value) {
    file[offset] = static_cast<char>(value & 0xff);
    file[offset + 1] = static_cast<char>(value >> 8);
}

void SetFileField32(QByteArray& file, int offset, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) file[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

std::optional<DibBlock> ReadBitmapBytes(const QByteArray& file) {
    QByteArray copy = file;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadBitmapFile(buffer);
}

DibBlock RawBlock(const QByteArray& file) {
    if (file.size() <= 14) return {};
    return DibBlock(file.begin() + 14, file.end());
}

QImage SentinelSurface(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Sentinel);
    return image;
}

int CountPixels(const QImage& image, const QRect& area, QRgb color) {
    int count = 0;
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += image.pixel(x, y) == color ? 1 : 0;
    return count;
}
