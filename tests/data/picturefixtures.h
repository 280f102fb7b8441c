// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <optional>

#include "dib.h"

// The checked-in bitmap files under fixtures/, and small tools to bend their bytes.
QString FixturePath(const char* name);
QByteArray FixtureBytes(const char* name);

// Little-endian fields at a byte offset of the whole file (file header included).
std::uint32_t FileField32(const QByteArray& file, int offset);
void SetFileField16(QByteArray& file, int offset, std::uint16_t value);
void SetFileField32(QByteArray& file, int offset, std::uint32_t value);

std::optional<DibBlock> ReadBitmapBytes(const QByteArray& file);
// The bytes after the file header, unchecked: what a caller could hand the routines directly.
DibBlock RawBlock(const QByteArray& file);

// The colours the fixture pictures are drawn in.
constexpr QRgb Red = qRgb(255, 0, 0);
constexpr QRgb Lime = qRgb(0, 255, 0);
constexpr QRgb Blue = qRgb(0, 0, 255);
constexpr QRgb Yellow = qRgb(255, 255, 0);
constexpr QRgb Magenta = qRgb(255, 0, 255);
constexpr QRgb White = qRgb(255, 255, 255);
constexpr QRgb Black = qRgb(0, 0, 0);

// A surface of the given size filled with Sentinel, so untouched pixels show.
constexpr QRgb Sentinel = 0xff010203;
QImage SentinelSurface(int width, int height);
int CountPixels(const QImage& image, const QRect& area, QRgb color);
