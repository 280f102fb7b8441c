// SPDX-License-Identifier: GPL-3.0-or-later
#include "dib.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "dibpicture.h"
#include "picturefixtures.h"

namespace {

// Offsets of header fields in the whole file.
constexpr int FileOffsetToPixels = 10;
constexpr int HeaderSize = 14;
constexpr int InfoWidth = 18;
constexpr int InfoHeight = 22;
constexpr int InfoBits = 28;
constexpr int InfoCompression = 30;
constexpr int InfoColorsUsed = 46;
constexpr int CoreWidth = 18;

struct PixelCheck {
    int x;
    int y;
    QRgb color;
};

// The layouts drawn by fixtures/make-fixtures.sh.
const std::vector<PixelCheck> MonoPixels = {
    {0, 0, Black}, {4, 1, Black}, {5, 0, White}, {0, 2, White}, {9, 4, White}, {10, 4, Black},
};
const std::vector<PixelCheck> QuadPixels = {
    {0, 0, Yellow}, {1, 0, Red},  {5, 2, Red},   {6, 0, Lime},   {12, 2, Lime},
    {0, 3, Blue},   {5, 6, Blue}, {6, 3, White}, {11, 6, White}, {12, 6, Black},
};
std::vector<PixelCheck> RampPixels() {
    std::vector<PixelCheck> checks = QuadPixels;
    checks.push_back({13, 0, White});
    checks.push_back({19, 6, White});
    for (int i : {0, 7, 19}) checks.push_back({i, 7, qRgb(12 * i, 255 - 12 * i, 128)});
    return checks;
}

struct FormatCase {
    const char* file;
    bool core;
    int bits;
    int width;
    int height;
    std::uint32_t entries;
    std::vector<PixelCheck> pixels;
    // Qt's own reader widens 5- and 6-bit colours without repeating their top bits, so full
    // red reads 248 there; ours keeps the colours as drawn.
    bool sameAsQt = true;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.file; }

class DibFormat : public ::testing::TestWithParam<FormatCase> {};

// Draws the whole picture at (3, 2) of a sentinel surface.
QImage DrawWhole(const DibBlock& block, int* lines = nullptr) {
    QImage surface = SentinelSurface(40, 20);
    QPainter painter(&surface);
    const int w = DibPixelWidth(block);
    const int h = std::abs(DibPixelHeight(block));
    const int copied = DrawDib(painter, QRect(3, 2, w, h), &block, QRect(0, 0, w, h), nullptr);
    painter.end();
    if (lines != nullptr) *lines = copied;
    return surface;
}

void ExpectPixels(const QImage& surface, const std::vector<PixelCheck>& checks, QPoint at) {
    for (const PixelCheck& check : checks) {
        EXPECT_EQ(surface.pixel(at.x() + check.x, at.y() + check.y), check.color)
            << "at picture pixel (" << check.x << ", " << check.y << ")";
    }
}

TEST_P(DibFormat, ReadsHeaderAndDrawsKnownColours) {
    const FormatCase& c = GetParam();
    const QByteArray file = FixtureBytes(c.file);
    ASSERT_FALSE(file.isEmpty());
    const std::optional<DibBlock> block = ReadBitmapBytes(file);
    ASSERT_TRUE(block.has_value());

    EXPECT_EQ(DibHasCoreHeader(*block), c.core);
    EXPECT_EQ(DibBitsPerPixel(*block), c.bits);
    EXPECT_EQ(DibPixelWidth(*block), c.width);
    EXPECT_EQ(DibPixelHeight(*block), c.height);
    EXPECT_EQ(DibColorEntries(*block), c.entries);
    EXPECT_EQ(DibColorTableBytes(*block), c.entries * (c.core ? 3u : 4u));
    // Where the writer put the pixels, which is right after the colour table for these files.
    EXPECT_EQ(DibPixelData(*block).data() - block->data(),
              static_cast<std::ptrdiff_t>(FileField32(file, FileOffsetToPixels)) - 14);

    int lines = 0;
    const QImage surface = DrawWhole(*block, &lines);
    EXPECT_EQ(lines, c.height);
    ExpectPixels(surface, c.pixels, QPoint(3, 2));
    // Nothing beyond the picture is touched.
    EXPECT_EQ(CountPixels(surface, QRect(0, 0, 40, 20), Sentinel), 40 * 20 - c.width * c.height);

    // An independent reader of the same file agrees on every pixel.
    if (!c.sameAsQt) return;
    const QImage reference(FixturePath(c.file));
    ASSERT_EQ(reference.size(), QSize(c.width, c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(surface.pixel(3 + x, 2 + y), reference.pixel(x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, DibFormat,
    ::testing::Values(FormatCase{"mono-info.bmp", false, 1, 11, 5, 2, MonoPixels},
                      FormatCase{"mono-core.bmp", true, 1, 11, 5, 2, MonoPixels},
                      FormatCase{"quad4-info.bmp", false, 4, 13, 7, 16, QuadPixels},
                      FormatCase{"quad4-core.bmp", true, 4, 13, 7, 16, QuadPixels},
                      FormatCase{"ramp8-info.bmp", false, 8, 20, 8, 256, RampPixels()},
                      FormatCase{"ramp8-core.bmp", true, 8, 20, 8, 256, RampPixels()},
                      // A version 5 header is read as the info header it begins with.
                      FormatCase{"ramp8-v5.bmp", false, 8, 20, 8, 256, RampPixels()},
                      FormatCase{"quad24-info.bmp", false, 24, 13, 7, 0, QuadPixels},
                      FormatCase{"quad24-core.bmp", true, 24, 13, 7, 0, QuadPixels},
                      // Colour masks inside the long header: 5-5-5, 5-6-5, 8-8-8.
                      FormatCase{"quad16-555.bmp", false, 16, 13, 7, 0, QuadPixels, false},
                      FormatCase{"quad16-565.bmp", false, 16, 13, 7, 0, QuadPixels, false},
                      FormatCase{"quad32-masks.bmp", false, 32, 13, 7, 0, QuadPixels},
                      // 32 bits without masks; the fourth byte of each pixel is not shown.
                      FormatCase{"quad32-info.bmp", false, 32, 13, 7, 0, QuadPixels}));

// The same picture with the 40-byte info header that older writers use: uncompressed (the
// masks dropped), or with the three masks stored right after the header.
QByteArray WithInfoHeader(const QByteArray& longHeaderFile, bool keepMasks) {
    constexpr int FileHeader = 14;
    constexpr int Info = 40;
    constexpr int MaskBytes = 12;
    const int header = static_cast<int>(FileField32(longHeaderFile, HeaderSize));
    QByteArray file = longHeaderFile.left(FileHeader + Info);
    if (keepMasks) file += longHeaderFile.mid(FileHeader + Info, MaskBytes);
    file += longHeaderFile.mid(FileHeader + header);
    SetFileField32(file, HeaderSize, Info);
    SetFileField32(file, InfoCompression, keepMasks ? 3 : 0);
    SetFileField32(file, FileOffsetToPixels, FileHeader + Info + (keepMasks ? MaskBytes : 0));
    SetFileField32(file, 2, static_cast<std::uint32_t>(file.size()));
    return file;
}

TEST(DibDirectColor, MasksAfterAShortHeaderAndUncompressed16Bits) {
    const struct {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"5-6-5 masks after the header", WithInfoHeader(FixtureBytes("quad16-565.bmp"), true)},
        {"5-5-5 masks after the header", WithInfoHeader(FixtureBytes("quad16-555.bmp"), true)},
        {"8-8-8 masks after the header", WithInfoHeader(FixtureBytes("quad32-masks.bmp"), true)},
        // Uncompressed 16 bits are 5-5-5.
        {"16 bits without masks", WithInfoHeader(FixtureBytes("quad16-555.bmp"), false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<DibBlock> block = ReadBitmapBytes(c.file);
        ASSERT_TRUE(block.has_value());
        EXPECT_EQ(DibPixelData(*block).data() - block->data(),
                  static_cast<std::ptrdiff_t>(FileField32(c.file, FileOffsetToPixels)) - 14);
        const QImage surface = DrawWhole(*block);
        ExpectPixels(surface, QuadPixels, QPoint(3, 2));
        EXPECT_EQ(CountPixels(surface, QRect(0, 0, 40, 20), Sentinel), 40 * 20 - 13 * 7);
    }
    // The same 5-5-5 pixels read with 5-6-5 masks are other colours: the masks are used.
    QByteArray misread = WithInfoHeader(FixtureBytes("quad16-555.bmp"), true);
    SetFileField32(misread, 14 + 40, 0xF800);
    SetFileField32(misread, 14 + 44, 0x07E0);
    const std::optional<DibBlock> block = ReadBitmapBytes(misread);
    ASSERT_TRUE(block.has_value());
    EXPECT_NE(DrawWhole(*block).pixel(3 + 1, 2 + 0), Red);
}

// Turns a bottom-up info-header file into the same picture stored top row first.
QByteArray StoredTopRowFirst(const QByteArray& file, int stride) {
    QByteArray flipped = file;
    const int pixels = static_cast<int>(FileField32(file, FileOffsetToPixels));
    const int rows = static_cast<int>(FileField32(file, InfoHeight));
    for (int r = 0; r < rows; ++r)
        flipped.replace(pixels + r * stride, stride,
                        file.mid(pixels + (rows - 1 - r) * stride, stride));
    SetFileField32(flipped, InfoHeight, static_cast<std::uint32_t>(-rows));
    return flipped;
}

TEST(DibRows, TopRowFirstDrawsTheSamePicture) {
    const struct {
        const char* file;
        int stride;
    } cases[] = {{"quad24-info.bmp", 40}, {"quad4-info.bmp", 8}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::optional<DibBlock> block =
            ReadBitmapBytes(StoredTopRowFirst(FixtureBytes(c.file), c.stride));
        ASSERT_TRUE(block.has_value());
        EXPECT_EQ(DibPixelHeight(*block), -7);
        ExpectPixels(DrawWhole(*block), QuadPixels, QPoint(3, 2));
    }
}

TEST(DibRows, PixelsStartAfterTheColourTableWhateverTheFileHeaderSays) {
    QByteArray file = FixtureBytes("ramp8-info.bmp");
    for (std::uint32_t offset : {0u, 54u, 0xffffffffu}) {
        SetFileField32(file, FileOffsetToPixels, offset);
        const std::optional<DibBlock> block = ReadBitmapBytes(file);
        ASSERT_TRUE(block.has_value());
        ExpectPixels(DrawWhole(*block), RampPixels(), QPoint(3, 2));
    }
}

TEST(DibRows, LastRowWithoutItsPaddingStillDraws) {
    // 13 pixels of 24 bits fill 39 bytes of a 40-byte row; some writers drop the last pad byte.
    QByteArray file = FixtureBytes("quad24-info.bmp");
    file.chop(1);
    const std::optional<DibBlock> block = ReadBitmapBytes(file);
    ASSERT_TRUE(block.has_value());
    ExpectPixels(DrawWhole(*block), QuadPixels, QPoint(3, 2));
}

struct BrokenCase {
    const char* what;
    const char* file;
    std::function<void(QByteArray&)> edit;
};

void PrintTo(const BrokenCase& c, std::ostream* out) { *out << c.what; }

class BrokenBitmap : public ::testing::TestWithParam<BrokenCase> {};

// Refused when read, drawn as nothing when handed over directly, and an empty picture.
TEST_P(BrokenBitmap, IsRefusedAndDrawsNothing) {
    const QByteArray original = FixtureBytes(GetParam().file);
    ASSERT_FALSE(original.isEmpty());
    QByteArray file = original;
    GetParam().edit(file);

    EXPECT_FALSE(ReadBitmapBytes(file).has_value());

    QImage surface = SentinelSurface(64, 64);
    const DibBlock raw = RawBlock(file);
    // A fault in the file header alone leaves the block behind it sound.
    if (raw != RawBlock(original) || raw.empty()) {
        EXPECT_FALSE(DibIsDrawable(raw));
        QPainter painter(&surface);
        EXPECT_EQ(DrawDib(painter, QRect(0, 0, 64, 64), &raw, QRect(0, 0, 64, 64), nullptr), 0);
    }
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 64 * 64);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("broken.bmp"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
    out.close();
    CDibPicture picture;
    EXPECT_EQ(picture.LoadFile(path), 0);
    EXPECT_FALSE(picture.IsLoaded());
    {
        QPainter painter(&surface);
        picture.Draw(painter, 0, 0);
    }
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 64 * 64);
}

auto Truncate(int length) {
    return [length](QByteArray& f) { f.truncate(length); };
}
auto Chop(int bytes) {
    return [bytes](QByteArray& f) { f.chop(bytes); };
}
auto Set16(int offset, std::uint16_t value) {
    return [offset, value](QByteArray& f) { SetFileField16(f, offset, value); };
}
auto Set32(int offset, std::uint32_t value) {
    return [offset, value](QByteArray& f) { SetFileField32(f, offset, value); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenBitmap,
    ::testing::Values(
        BrokenCase{"empty file", "ramp8-info.bmp", Truncate(0)},
        BrokenCase{"shorter than the file header", "ramp8-info.bmp", Truncate(13)},
        BrokenCase{"file header only", "ramp8-info.bmp", Truncate(14)},
        BrokenCase{"not BM", "ramp8-info.bmp", [](QByteArray& f) { f[1] = 'A'; }},
        BrokenCase{"cut in the bitmap header", "ramp8-info.bmp", Truncate(14 + 30)},
        BrokenCase{"cut in the colour table", "ramp8-info.bmp", Truncate(14 + 40 + 100)},
        BrokenCase{"cut in the core colour table", "ramp8-core.bmp", Truncate(14 + 12 + 100)},
        BrokenCase{"last pixel byte missing", "ramp8-info.bmp", Chop(1)},
        BrokenCase{"a 24-bit row short", "quad24-info.bmp", Chop(40)},
        BrokenCase{"core pixels cut", "mono-core.bmp", Chop(3)},
        BrokenCase{"more colours than the file holds", "ramp8-info.bmp",
                   Set32(InfoColorsUsed, 1000)},
        BrokenCase{"colour count at its maximum", "ramp8-info.bmp",
                   Set32(InfoColorsUsed, 0xffffffffu)},
        BrokenCase{"wider than the pixels", "ramp8-info.bmp", Set32(InfoWidth, 2000)},
        BrokenCase{"taller than the pixels", "ramp8-info.bmp", Set32(InfoHeight, 5000)},
        BrokenCase{"taller than the pixels, top row first", "ramp8-info.bmp",
                   Set32(InfoHeight, 0xffffec78u)},
        BrokenCase{"width at the integer limit", "ramp8-info.bmp", Set32(InfoWidth, 0x7fffffffu)},
        BrokenCase{"height at the negative limit", "ramp8-info.bmp",
                   Set32(InfoHeight, 0x80000000u)},
        BrokenCase{"negative width", "ramp8-info.bmp", Set32(InfoWidth, 0xfffffff3u)},
        BrokenCase{"zero height", "ramp8-info.bmp", Set32(InfoHeight, 0)},
        BrokenCase{"core width past the pixels", "quad4-core.bmp", Set16(CoreWidth, 0xffff)},
        BrokenCase{"header longer than the file", "ramp8-info.bmp", Set32(HeaderSize, 5000)},
        BrokenCase{"header of no known size", "ramp8-info.bmp", Set32(HeaderSize, 20)},
        BrokenCase{"compressed pixels", "ramp8-info.bmp", Set32(InfoCompression, 1)},
        BrokenCase{"16-bit rows past the end", "ramp8-info.bmp", Set16(InfoBits, 16)},
        BrokenCase{"a 16-bit row short", "quad16-565.bmp", Chop(28)},
        BrokenCase{"a 32-bit pixel short", "quad32-info.bmp", Chop(4)},
        BrokenCase{"unusual 16-bit masks", "quad16-565.bmp", Set32(14 + 40, 0x00FF)},
        BrokenCase{"no 16-bit masks", "quad16-565.bmp", Set32(14 + 40, 0)},
        BrokenCase{"32-bit masks in another order", "quad32-masks.bmp", Set32(14 + 48, 0xFF000000)},
        BrokenCase{"masks cut after a short header", "quad16-565.bmp",
                   [](QByteArray& f) { f = WithInfoHeader(f, true).left(14 + 40 + 8); }},
        BrokenCase{"masks with 24 bits", "quad24-info.bmp", Set32(InfoCompression, 3)},
        BrokenCase{"32 bits run-length compressed", "quad32-info.bmp", Set32(InfoCompression, 1)},
        BrokenCase{"0 bits a pixel", "quad24-info.bmp", Set16(InfoBits, 0)}));

// Whatever part of a file arrives, no routine reads past the end of what it was given.
TEST(DibBounds, EveryPrefixOfABlockStaysInside) {
    for (const char* name : {"ramp8-info.bmp", "quad4-core.bmp", "quad24-info.bmp",
                             "quad16-565.bmp", "quad32-info.bmp"}) {
        const DibBlock whole = RawBlock(FixtureBytes(name));
        ASSERT_FALSE(whole.empty());
        for (std::size_t length = 0; length <= whole.size(); ++length) {
            // A block of exactly this size on the heap, so any read past it is caught.
            const DibBlock block(whole.begin(),
                                 whole.begin() + static_cast<std::ptrdiff_t>(length));
            DibPixelWidth(block);
            DibPixelHeight(block);
            DibColorEntries(block);
            const std::span<const std::uint8_t> pixels = DibPixelData(block);
            EXPECT_LE(pixels.size(), block.size());
            DibPalette palette;
            MakeDibPalette(block, palette);
            EXPECT_LE(static_cast<std::size_t>(palette.size()) * 3, block.size());
            QImage surface = SentinelSurface(24, 10);
            QPainter painter(&surface);
            const int lines =
                DrawDib(painter, QRect(0, 0, 24, 10), &block, QRect(0, 0, 24, 10), nullptr);
            EXPECT_EQ(lines > 0, DibIsDrawable(block)) << name << " cut to " << length;
        }
        EXPECT_TRUE(DibIsDrawable(whole));
    }
}

TEST(DibPalette, TakesTheColourTableOrNothing) {
    const DibBlock ramp = *ReadBitmapBytes(FixtureBytes("ramp8-info.bmp"));
    DibPalette palette;
    ASSERT_EQ(MakeDibPalette(ramp, palette), 1);
    ASSERT_EQ(palette.size(), 256);
    EXPECT_TRUE(palette.contains(Red));
    EXPECT_TRUE(palette.contains(qRgb(12 * 19, 255 - 12 * 19, 128)));

    const DibBlock mono = *ReadBitmapBytes(FixtureBytes("mono-core.bmp"));
    ASSERT_EQ(MakeDibPalette(mono, palette), 1);
    EXPECT_EQ(palette.size(), 2);
    EXPECT_TRUE(palette.contains(Black) && palette.contains(White));

    const DibBlock truecolor = *ReadBitmapBytes(FixtureBytes("quad24-info.bmp"));
    EXPECT_EQ(MakeDibPalette(truecolor, palette), 0);
    EXPECT_EQ(palette.size(), 2);  // untouched
}

TEST(DibDraw, CopiesTheSourceRectangleOnly) {
    const DibBlock quad = *ReadBitmapBytes(FixtureBytes("quad24-info.bmp"));
    QImage surface = SentinelSurface(20, 20);
    QPainter painter(&surface);

    // The white quarter with the black corner pixel, from (6, 3) of the picture to (0, 0).
    EXPECT_EQ(DrawDib(painter, QRect(0, 0, 7, 4), &quad, QRect(6, 3, 7, 4), nullptr), 4);
    EXPECT_EQ(surface.pixel(0, 0), White);
    EXPECT_EQ(surface.pixel(6, 3), Black);
    EXPECT_EQ(surface.pixel(7, 0), Sentinel);
    EXPECT_EQ(surface.pixel(0, 4), Sentinel);

    // A source reaching past the picture copies only what is inside it.
    EXPECT_EQ(DrawDib(painter, QRect(10, 10, 10, 10), &quad, QRect(10, 5, 10, 10), nullptr), 2);
    EXPECT_EQ(surface.pixel(12, 11), Black);
    EXPECT_EQ(surface.pixel(13, 11), Sentinel);
    EXPECT_EQ(surface.pixel(12, 12), Sentinel);

    EXPECT_EQ(DrawDib(painter, QRect(0, 0, 7, 4), nullptr, QRect(0, 0, 7, 4), nullptr), 0);
}

TEST(DibDraw, KeepsToThePaintersClip) {
    const DibBlock quad = *ReadBitmapBytes(FixtureBytes("quad24-info.bmp"));
    QImage surface = SentinelSurface(20, 20);
    QPainter painter(&surface);
    painter.setClipRect(QRect(0, 0, 2, 2));
    DrawDib(painter, QRect(0, 0, 13, 7), &quad, QRect(0, 0, 13, 7), nullptr);
    painter.end();
    EXPECT_EQ(surface.pixel(0, 0), Yellow);
    EXPECT_EQ(surface.pixel(1, 1), Red);
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 20 * 20 - 4);
}

TEST(DibPicture, LoadsWithAPaletteOrDrawsWithoutOne) {
    QImage surface = SentinelSurface(30, 20);
    QPainter painter(&surface);

    CDibPicture ramp;
    EXPECT_EQ(ramp.LoadFile(FixturePath("ramp8-core.bmp")), 1);
    EXPECT_TRUE(ramp.HasPalette());
    EXPECT_EQ(ramp.Width(), 20);
    EXPECT_EQ(ramp.Height(), 8);

    // No colour table, no palette: 0, yet loaded and drawn.
    CDibPicture truecolor;
    EXPECT_EQ(truecolor.LoadFile(FixturePath("quad24-info.bmp")), 0);
    EXPECT_TRUE(truecolor.IsLoaded());
    EXPECT_FALSE(truecolor.HasPalette());
    truecolor.Draw(painter, 5, 4);
    painter.end();
    ExpectPixels(surface, QuadPixels, QPoint(5, 4));

    // A failed load empties a picture that was loaded before.
    EXPECT_EQ(ramp.LoadFile(FixturePath("no-such-picture.bmp")), 0);
    EXPECT_FALSE(ramp.IsLoaded());
    EXPECT_EQ(ramp.Width(), 0);
}

}  // namespace
