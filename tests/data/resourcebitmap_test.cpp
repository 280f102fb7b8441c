// SPDX-License-Identifier: GPL-3.0-or-later
#include "resourcebitmap.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPainter>

#include "picturefixtures.h"

namespace {

struct ResourceCase {
    int number;
    int width;
    int height;
};

void PrintTo(const ResourceCase& c, std::ostream* out) { *out << "bitmap " << c.number; }

class ResourceBitmap : public ::testing::TestWithParam<ResourceCase> {};

TEST_P(ResourceBitmap, LoadsAndCopiesUnchanged) {
    const ResourceCase& c = GetParam();
    CResourceBitmap bitmap;
    ASSERT_EQ(bitmap.LoadFromResource(c.number), 1);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);

    // Stored with 256 colours, and readable by the program's own bitmap reader as well.
    QFile file(QStringLiteral(":/bitmaps/%1.bmp").arg(c.number));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::optional<DibBlock> block = ReadBitmapFile(file);
    ASSERT_TRUE(block.has_value());
    EXPECT_EQ(DibBitsPerPixel(*block), 8);

    QImage surface = SentinelSurface(c.width + 10, c.height + 10);
    {
        QPainter painter(&surface);
        bitmap.Draw(painter, 5, 7);
    }
    const QImage original(QStringLiteral(":/bitmaps/%1.bmp").arg(c.number));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            ASSERT_EQ(surface.pixel(5 + x, 7 + y), original.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel),
              (c.width + 10) * (c.height + 10) - c.width * c.height);
}

INSTANTIATE_TEST_SUITE_P(OwnBitmaps, ResourceBitmap,
                         ::testing::Values(ResourceCase{103, 16, 16}, ResourceCase{104, 16, 16},
                                           ResourceCase{128, 150, 49}));

TEST(ResourceBitmapContent, LampOnIsLitAndLampOffIsCrossedOutInRed) {
    const QImage on(QStringLiteral(":/bitmaps/103.bmp"));
    const QColor centre = on.pixelColor(7, 7);
    EXPECT_GT(centre.red(), 200);
    EXPECT_GT(centre.green(), 200);
    EXPECT_EQ(on.pixelColor(0, 15), QColor(Qt::black));

    const QImage off(QStringLiteral(":/bitmaps/104.bmp"));
    for (QPoint onCross : {QPoint(2, 2), QPoint(13, 2), QPoint(2, 13), QPoint(13, 13)}) {
        const QColor c = off.pixelColor(onCross);
        EXPECT_GT(c.red(), 180);
        EXPECT_LT(c.green(), 60);
    }
}

TEST(ResourceBitmapContent, MissingNumberLoadsNothingAndReleasesTheOldBitmap) {
    CResourceBitmap bitmap;
    ASSERT_EQ(bitmap.LoadFromResource(103), 1);
    EXPECT_EQ(bitmap.LoadFromResource(999), 0);
    EXPECT_FALSE(bitmap.IsLoaded());

    QImage surface = SentinelSurface(20, 20);
    {
        QPainter painter(&surface);
        bitmap.Draw(painter, 0, 0);
    }
    EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 400);
}

}  // namespace
