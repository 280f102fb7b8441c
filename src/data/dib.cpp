// SPDX-License-Identifier: GPL-3.0-or-later
#include "dib.h"

#include <QIODevice>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <cstdlib>
#include <new>
#include <stdexcept>

namespace {

constexpr int FileHeaderBytes = 14;
constexpr std::uint32_t CoreHeaderBytes = 12;
constexpr std::uint32_t InfoHeaderBytes = 40;
constexpr std::uint32_t UncompressedRgb = 0;
// Uncompressed, with a mask of each colour's bits in the pixel.
constexpr std::uint32_t BitFields = 3;
// Where the masks stand: right after the 40-byte info header, or inside the longer headers at
// the same place.
constexpr std::uint64_t MasksOffset = 40;
constexpr std::uint64_t MasksBytes = 12;

// The colour layouts of 16 and 32 bits a pixel that image editors write; others are refused.
struct ColorMasks {
    std::uint32_t red;
    std::uint32_t green;
    std::uint32_t blue;
};
constexpr ColorMasks Masks555 = {0x7C00, 0x03E0, 0x001F};
constexpr ColorMasks Masks565 = {0xF800, 0x07E0, 0x001F};
constexpr ColorMasks Masks888 = {0x00FF0000, 0x0000FF00, 0x000000FF};

bool operator==(const ColorMasks& a, const ColorMasks& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// Little-endian fields; anything not wholly inside the block reads as 0.
std::uint32_t ReadField(const DibBlock& block, std::uint64_t offset, int bytes) {
    if (offset + static_cast<std::uint64_t>(bytes) > block.size()) return 0;
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | block[offset + static_cast<std::uint64_t>(i)];
    return value;
}

std::uint16_t ReadU16(const DibBlock& block, std::uint64_t offset) {
    return static_cast<std::uint16_t>(ReadField(block, offset, 2));
}

std::uint32_t ReadU32(const DibBlock& block, std::uint64_t offset) {
    return ReadField(block, offset, 4);
}

std::int32_t ReadI32(const DibBlock& block, std::uint64_t offset) {
    return static_cast<std::int32_t>(ReadU32(block, offset));
}

std::uint32_t HeaderBytes(const DibBlock& block) { return ReadU32(block, 0); }

bool HasInfoHeader(const DibBlock& block) {
    // The longer headers of later versions begin with the same 40 bytes.
    return HeaderBytes(block) >= InfoHeaderBytes;
}

std::uint32_t Compression(const DibBlock& block) {
    return HasInfoHeader(block) ? ReadU32(block, 16) : UncompressedRgb;
}

// The masks follow a 40-byte header; the longer headers hold them.
std::uint64_t MaskBytesAfterHeader(const DibBlock& block) {
    return Compression(block) == BitFields && HeaderBytes(block) == InfoHeaderBytes ? MasksBytes
                                                                                    : 0;
}

std::uint64_t ColorTableOffset(const DibBlock& block) {
    return static_cast<std::uint64_t>(HeaderBytes(block)) + MaskBytesAfterHeader(block);
}

std::uint64_t PixelDataOffset(const DibBlock& block) {
    return ColorTableOffset(block) + DibColorTableBytes(block);
}

// The colour layout of a 16- or 32-bit bitmap, when it is one drawn here.
std::optional<ColorMasks> DirectColorMasks(const DibBlock& block) {
    const int bits = DibBitsPerPixel(block);
    if (bits != 16 && bits != 32) return std::nullopt;
    if (Compression(block) == UncompressedRgb) return bits == 16 ? Masks555 : Masks888;
    if (Compression(block) != BitFields || !HasInfoHeader(block)) return std::nullopt;
    const ColorMasks masks = {ReadU32(block, MasksOffset), ReadU32(block, MasksOffset + 4),
                              ReadU32(block, MasksOffset + 8)};
    if (bits == 16 && (masks == Masks555 || masks == Masks565)) return masks;
    if (bits == 32 && masks == Masks888) return masks;
    return std::nullopt;
}

bool IsPaletteFormat(int bits) { return bits == 1 || bits == 4 || bits == 8; }

std::uint64_t RowStride(std::uint64_t width, int bitsPerPixel) {
    return (width * static_cast<std::uint64_t>(bitsPerPixel) + 31) / 32 * 4;
}

std::int64_t PixelRows(const DibBlock& block) {
    return std::llabs(static_cast<std::int64_t>(DibPixelHeight(block)));
}

// The pixels of a row that a drawing reads, without the padding at the end of the last row,
// which some writers leave out.
std::uint64_t PixelBytesNeeded(const DibBlock& block) {
    const auto width = static_cast<std::uint64_t>(DibPixelWidth(block));
    const auto rows = static_cast<std::uint64_t>(PixelRows(block));
    const int bits = DibBitsPerPixel(block);
    const std::uint64_t lastRow = (width * static_cast<std::uint64_t>(bits) + 7) / 8;
    return RowStride(width, bits) * (rows - 1) + lastRow;
}

bool FitsInBlock(const DibBlock& block, std::uint64_t offset, std::uint64_t bytes) {
    return offset <= block.size() && bytes <= block.size() - offset;
}

DibPalette ReadColorTable(const DibBlock& block) {
    DibPalette table;
    const std::uint64_t entries = DibColorEntries(block);
    if (!FitsInBlock(block, ColorTableOffset(block), DibColorTableBytes(block))) return table;
    const std::uint64_t entryBytes = HasInfoHeader(block) ? 4 : 3;
    table.reserve(static_cast<qsizetype>(entries));
    for (std::uint64_t i = 0; i < entries; ++i) {
        const std::uint64_t at = ColorTableOffset(block) + i * entryBytes;
        table.append(qRgb(block[at + 2], block[at + 1], block[at]));
    }
    return table;
}

// Where on the surface drawing can show at all, in the painter's coordinates.
QRect VisibleArea(const QPainter& surface, const QRect& area) {
    QRect visible = area;
    if (const QPaintDevice* device = surface.device()) {
        bool invertible = false;
        const QTransform toLogical = surface.combinedTransform().inverted(&invertible);
        if (invertible)
            visible &= toLogical.mapRect(QRect(0, 0, device->width(), device->height()));
    }
    if (surface.hasClipping()) visible &= surface.clipBoundingRect().toAlignedRect();
    return visible;
}

QRgb LookUp(const DibPalette& colors, unsigned index) {
    return index < static_cast<unsigned>(colors.size()) ? colors[index] : qRgb(0, 0, 0);
}

// A colour field widened to 8 bits: its top bits repeated below it, so full stays full.
int Widen(std::uint32_t pixel, std::uint32_t mask) {
    int shift = 0;
    while (((mask >> shift) & 1) == 0) ++shift;  // the masks drawn here are never 0
    const std::uint32_t field = (pixel & mask) >> shift;
    switch (mask >> shift) {
        case 0x1F:
            return static_cast<int>((field << 3) | (field >> 2));
        case 0x3F:
            return static_cast<int>((field << 2) | (field >> 4));
        default:
            return static_cast<int>(field & 0xFF);
    }
}

QRgb DirectPixelAt(const std::uint8_t* row, int x, int bitsPerPixel, const ColorMasks& masks) {
    std::uint32_t pixel = 0;
    if (bitsPerPixel == 16) {
        const std::uint8_t* at = row + 2 * static_cast<std::ptrdiff_t>(x);
        pixel = static_cast<std::uint32_t>(at[0] | (at[1] << 8));
    } else {
        const std::uint8_t* at = row + 4 * static_cast<std::ptrdiff_t>(x);
        pixel = static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
                (static_cast<std::uint32_t>(at[2]) << 16);
    }
    // The fourth byte of 32 bits (alpha or unused) is not shown: pictures are drawn opaque.
    return qRgb(Widen(pixel, masks.red), Widen(pixel, masks.green), Widen(pixel, masks.blue));
}

QRgb PixelAt(const std::uint8_t* row, int x, int bitsPerPixel, const DibPalette& colors) {
    switch (bitsPerPixel) {
        case 1:
            return LookUp(colors, (row[x / 8] >> (7 - x % 8)) & 0x01);
        case 4:
            return LookUp(colors, (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F);
        case 8:
            return LookUp(colors, row[x]);
        default: {
            const std::uint8_t* bgr = row + 3 * static_cast<std::ptrdiff_t>(x);
            return qRgb(bgr[2], bgr[1], bgr[0]);
        }
    }
}

}  // namespace

std::optional<DibBlock> ReadBitmapFile(QIODevice& file) {
    const qint64 length = file.size();
    char fileHeader[FileHeaderBytes];
    if (file.read(fileHeader, FileHeaderBytes) != FileHeaderBytes) return std::nullopt;
    if (fileHeader[0] != 'B' || fileHeader[1] != 'M') return std::nullopt;
    if (length < FileHeaderBytes) return std::nullopt;

    const qint64 rest = length - FileHeaderBytes;
    DibBlock block;
    try {
        block.resize(static_cast<std::size_t>(rest));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    } catch (const std::length_error&) {
        return std::nullopt;
    }
    if (file.read(reinterpret_cast<char*>(block.data()), rest) != rest) return std::nullopt;
    if (!DibIsDrawable(block)) return std::nullopt;
    return block;
}

bool DibHasCoreHeader(const DibBlock& block) { return !HasInfoHeader(block); }

std::int32_t DibPixelWidth(const DibBlock& block) {
    return HasInfoHeader(block) ? ReadI32(block, 4) : ReadU16(block, 4);
}

std::int32_t DibPixelHeight(const DibBlock& block) {
    return HasInfoHeader(block) ? ReadI32(block, 8) : ReadU16(block, 6);
}

int DibBitsPerPixel(const DibBlock& block) {
    return HasInfoHeader(block) ? ReadU16(block, 14) : ReadU16(block, 10);
}

std::uint32_t DibColorEntries(const DibBlock& block) {
    if (HasInfoHeader(block)) {
        const std::uint32_t used = ReadU32(block, 32);
        if (used != 0) return used;
    }
    switch (DibBitsPerPixel(block)) {
        case 1:
            return 2;
        case 4:
            return 16;
        case 8:
            return 256;
        default:
            return 0;
    }
}

std::uint64_t DibColorTableBytes(const DibBlock& block) {
    return static_cast<std::uint64_t>(DibColorEntries(block)) * (HasInfoHeader(block) ? 4 : 3);
}

std::span<const std::uint8_t> DibPixelData(const DibBlock& block) {
    const std::uint64_t offset = PixelDataOffset(block);
    if (offset >= block.size()) return {};
    return std::span<const std::uint8_t>(block).subspan(static_cast<std::size_t>(offset));
}

bool DibIsDrawable(const DibBlock& block) {
    const std::uint32_t header = HeaderBytes(block);
    if (header != CoreHeaderBytes && header < InfoHeaderBytes) return false;
    if (header > block.size()) return false;
    const int bits = DibBitsPerPixel(block);
    if (IsPaletteFormat(bits) || bits == 24) {
        if (Compression(block) != UncompressedRgb) return false;
    } else if (!DirectColorMasks(block)) {
        return false;
    }
    if (!FitsInBlock(block, header, MaskBytesAfterHeader(block))) return false;
    const std::int32_t width = DibPixelWidth(block);
    const std::int64_t rows = PixelRows(block);
    if (width <= 0 || width > DibMaxSide || rows == 0 || rows > DibMaxSide) return false;
    if (!FitsInBlock(block, ColorTableOffset(block), DibColorTableBytes(block))) return false;
    return FitsInBlock(block, PixelDataOffset(block), PixelBytesNeeded(block));
}

int MakeDibPalette(const DibBlock& block, DibPalette& palette) {
    // Empty both when the bitmap has no table and when its table does not fit in the block.
    DibPalette table = ReadColorTable(block);
    if (table.isEmpty()) return 0;
    palette = std::move(table);
    return 1;
}

int DrawDib(QPainter& surface, const QRect& destination, const DibBlock* block, const QRect& source,
            const DibPalette* palette) {
    if (block == nullptr || !DibIsDrawable(*block) || !surface.isActive()) return 0;
    const int width = DibPixelWidth(*block);
    const int height = static_cast<int>(PixelRows(*block));
    const bool topRowFirst = DibPixelHeight(*block) < 0;

    const QRect copied = QRect(source.topLeft(), destination.size()) & QRect(0, 0, width, height);
    if (copied.isEmpty()) return 0;
    const QPoint shift = destination.topLeft() - source.topLeft();
    const QRect shown = VisibleArea(surface, copied.translated(shift));
    if (shown.isEmpty()) return copied.height();
    const QRect part = shown.translated(-shift);

    QImage image(part.size(), QImage::Format_RGB32);
    if (image.isNull()) return 0;
    const int bits = DibBitsPerPixel(*block);
    const std::optional<ColorMasks> masks = DirectColorMasks(*block);
    // A colour table of a 16-, 24- or 32-bit bitmap only advises; its pixels are colours.
    const DibPalette colors = !IsPaletteFormat(bits) ? DibPalette()
                              : palette != nullptr   ? *palette
                                                     : ReadColorTable(*block);
    const std::uint64_t stride = RowStride(static_cast<std::uint64_t>(width), bits);
    const std::uint8_t* pixels = DibPixelData(*block).data();
    for (int y = part.top(); y <= part.bottom(); ++y) {
        const int storedRow = topRowFirst ? y : height - 1 - y;
        const std::uint8_t* row = pixels + stride * static_cast<std::uint64_t>(storedRow);
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y - part.top()));
        for (int x = part.left(); x <= part.right(); ++x) {
            line[x - part.left()] =
                masks ? DirectPixelAt(row, x, bits, *masks) : PixelAt(row, x, bits, colors);
        }
    }
    surface.drawImage(shown.topLeft(), image);
    return copied.height();
}
