// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>

// PNG and JPEG loco pictures made by the tests themselves, a few hundred bytes each: 64 x 32,
// the left half red, the right half lime, a blue block bottom right. Edges lie on the JPEG's
// 16-pixel blocks, so its colours come back close at the blocks' middles.
constexpr int EncodedWidth = 64;
constexpr int EncodedHeight = 32;
QImage EncodedSource();
// format: "png" or "jpeg".
QByteArray EncodedPicture(const char* format);

// True when the two colours differ by at most tolerance in each channel.
bool Near(QRgb a, QRgb b, int tolerance);
