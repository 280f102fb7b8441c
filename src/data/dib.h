// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class QIODevice;
class QPainter;

// A device-independent bitmap as read from a Windows bitmap file: the bytes after the 14-byte
// file header, exactly as in the file (bitmap header, colour table, pixel rows).
using DibBlock = std::vector<std::uint8_t>;

// The colours of a bitmap's colour table, in table order, as a drawing can use them.
using DibPalette = QList<QRgb>;

// The longest side accepted, so that positions and sizes in drawing never overflow.
constexpr std::int32_t DibMaxSide = 65535;

// Reads the whole file. None when it is shorter than a file header, does not start with "BM",
// cannot be read to its end, or holds a bitmap that cannot be drawn whole: a header, colour masks,
// colour table or pixel rows reaching past the end of the file, a size of zero or a negative
// width, a compressed bitmap, a side longer than DibMaxSide, or other than 1, 4, 8 or 24 bits a
// pixel uncompressed, or 16 or 32 bits a pixel uncompressed or with the usual colour masks
// (5-5-5 or 5-6-5 for 16 bits, 8-8-8 for 32 bits).
std::optional<DibBlock> ReadBitmapFile(QIODevice& file);

// Every routine below reads only inside the block it is given, whatever its header claims; a
// field that lies outside the block reads as 0.

// A header of 12 bytes is the short (core) form; 40 bytes or more the info form.
bool DibHasCoreHeader(const DibBlock& block);
std::int32_t DibPixelWidth(const DibBlock& block);
// Positive for rows stored bottom row first, negative for rows stored top row first.
std::int32_t DibPixelHeight(const DibBlock& block);
int DibBitsPerPixel(const DibBlock& block);
// The info header's colours-used field when not zero, else 2, 16 or 256 for 1, 4 or 8 bits a
// pixel, else 0. This is the header's claim; it may reach past the end of the block.
std::uint32_t DibColorEntries(const DibBlock& block);
std::uint64_t DibColorTableBytes(const DibBlock& block);
// From the first byte after the colour table (and the colour masks that a 40-byte header is
// followed by) to the end of the block; empty when those already fill it. The file header's offset
// to the pixels is not used.
std::span<const std::uint8_t> DibPixelData(const DibBlock& block);

// True when the header, colour table and every pixel row lie inside the block and the format
// is one DrawDib draws.
bool DibIsDrawable(const DibBlock& block);

// 1 and the colour table in palette; 0 and palette untouched when the bitmap has none or it
// does not fit in the block.
int MakeDibPalette(const DibBlock& block, DibPalette& palette);

// Copies the source rectangle of the bitmap (top-left origin, the picture as seen) unscaled to
// the destination's top-left corner; the destination gives width and height, and a source
// reaching past the bitmap copies only the part inside it. Colour indexes are looked up in
// palette when one is given, else in the block's colour table; an index past the table's end
// draws black. Only the part that can show on the surface is converted, so a large picture
// costs no more than the surface it lands on. Returns the number of the bitmap's scan lines the
// copy covers; 0 with no block, one that is not drawable, or nothing to copy.
int DrawDib(QPainter& surface, const QRect& destination, const DibBlock* block, const QRect& source,
            const DibPalette* palette);
