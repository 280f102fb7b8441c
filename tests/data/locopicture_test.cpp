// SPDX-License-Identifier: GPL-3.0-or-later
#include "locopicture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include "encodedpictures.h"
#include "picturefixtures.h"

namespace {

class LocoPictureTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root_.isValid()); }

    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = root_.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // The picture drawn at (3, 2) of a sentinel surface.
    static QImage Drawn(const CLocoPicture& picture) {
        QImage surface = SentinelSurface(80, 40);
        QPainter painter(&surface);
        picture.Draw(painter, 3, 2);
        return surface;
    }

    QTemporaryDir root_;
};

// The package's Qt brings the JPEG reader; without it every JPEG picture would stay empty.
TEST(LocoPictureFormats, QtReadsPngAndJpeg) {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    EXPECT_TRUE(formats.contains("png"));
    EXPECT_TRUE(formats.contains("jpeg"));
}

TEST_F(LocoPictureTest, PngAndJpegAreDrawnAtTheirOwnSizeLikeABitmap) {
    const struct {
        const char* name;
        const char* format;
        int tolerance;
    } cases[] = {{"lok.png", "png", 0},
                 {"LOK.PNG", "png", 0},
                 {"lok.jpg", "jpeg", 40},
                 {"lok.jpeg", "jpeg", 40},
                 {"Lok.JPG", "jpeg", 40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = EncodedPicture(c.format);
        // Small enough to check in, were it a fixture.
        EXPECT_LT(bytes.size(), 1500);
        CLocoPicture picture;
        ASSERT_EQ(picture.LoadFile(Write(QString::fromLatin1(c.name), bytes)), 1);
        EXPECT_TRUE(picture.Problem().isEmpty());
        EXPECT_EQ(picture.Width(), EncodedWidth);
        EXPECT_EQ(picture.Height(), EncodedHeight);
        const QImage surface = Drawn(picture);
        EXPECT_TRUE(Near(surface.pixel(3 + 8, 2 + 8), Red, c.tolerance));
        EXPECT_TRUE(Near(surface.pixel(3 + 40, 2 + 8), Lime, c.tolerance));
        EXPECT_TRUE(Near(surface.pixel(3 + 56, 2 + 24), Blue, c.tolerance));
        EXPECT_EQ(surface.pixel(2, 2), Sentinel);
        EXPECT_EQ(surface.pixel(3 + EncodedWidth, 2), Sentinel);
        EXPECT_EQ(surface.pixel(3, 2 + EncodedHeight), Sentinel);
    }
    // A bitmap still goes through the bitmap routines.
    CLocoPicture bitmap;
    EXPECT_EQ(bitmap.LoadFile(FixturePath("loco60x30.bmp")), 1);
    EXPECT_EQ(Drawn(bitmap).pixel(3, 2), Red);
}

// Cut short, garbage, or not what the name says: the picture stays empty and says why.
TEST_F(LocoPictureTest, AnUnreadablePictureStaysEmptyAndSaysWhy) {
    const QByteArray png = EncodedPicture("png");
    const QByteArray jpeg = EncodedPicture("jpeg");
    const QByteArray bmp = FixtureBytes("loco60x30.bmp");
    const struct {
        const char* name;
        QByteArray bytes;
        const char* kind;
    } cases[] = {
        {"cut.png", png.left(png.size() / 2), "PNG"},
        {"cut.jpg", jpeg.left(jpeg.size() - 20), "JPEG"},
        {"header.jpg", jpeg.left(120), "JPEG"},
        {"garbage.png", QByteArray(300, '\x5a'), "PNG"},
        {"empty.jpeg", QByteArray(), "JPEG"},
        {"bitmap.png", bmp, "PNG"},
        {"png.jpg", png, "JPEG"},
        {"jpeg.bmp", jpeg, "BMP"},
        {"cut.bmp", bmp.left(600), "BMP"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CLocoPicture picture;
        EXPECT_EQ(picture.LoadFile(Write(QString::fromLatin1(c.name), c.bytes)), 0);
        EXPECT_FALSE(picture.IsLoaded());
        EXPECT_TRUE(picture.Problem().contains(QLatin1String(c.kind)))
            << picture.Problem().toStdString();
        const QImage surface = Drawn(picture);
        EXPECT_EQ(CountPixels(surface, surface.rect(), Sentinel), 80 * 40);
    }
    // A camera's photo would stall the desk at every draw: too large, and said so.
    QImage photo(CLocoPicture::MaxImageSide + 1, 20, QImage::Format_RGB32);
    photo.fill(Qt::gray);
    for (const char* format : {"png", "jpeg"}) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(photo.save(&buffer, format));
        CLocoPicture picture;
        EXPECT_EQ(picture.LoadFile(Write(QStringLiteral("photo.") + format, bytes)), 0);
        EXPECT_TRUE(picture.Problem().contains(QStringLiteral("1025 × 20")))
            << picture.Problem().toStdString();
    }
    CLocoPicture largest;
    QImage fits(CLocoPicture::MaxImageSide, 20, QImage::Format_RGB32);
    fits.fill(Qt::gray);
    ASSERT_TRUE(fits.save(root_.path() + QStringLiteral("/fits.png")));
    EXPECT_EQ(largest.LoadFile(root_.path() + QStringLiteral("/fits.png")), 1);

    CLocoPicture missing;
    EXPECT_EQ(missing.LoadFile(root_.path() + QStringLiteral("/none.png")), 0);
    EXPECT_FALSE(missing.Problem().isEmpty());

    // A good load after a failed one forgets the failure.
    CLocoPicture reused;
    reused.LoadFile(Write(QStringLiteral("bad.png"), QByteArray("\x89PNG")));
    EXPECT_EQ(reused.LoadFile(Write(QStringLiteral("good.png"), png)), 1);
    EXPECT_TRUE(reused.Problem().isEmpty());
}

}  // namespace

// The file may be as large as the limit, read piece by piece; one byte more is refused by size.
TEST_F(LocoPictureTest, APictureFileUpToTheLimitIsReadWholeAndOneByteMoreIsRefused) {
    QByteArray bytes = EncodedPicture("png");
    bytes.append(CLocoPicture::MaxImageFileBytes - bytes.size(), '\0');
    for (const qint64 extra : {0, 1}) {
        SCOPED_TRACE(extra);
        QBuffer file;
        file.setData(bytes + QByteArray(extra, '\0'));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        CLocoPicture picture;
        EXPECT_EQ(picture.LoadImage(file, "png"), extra == 0 ? 1 : 0);
        EXPECT_EQ(picture.Problem().contains(QStringLiteral("größer als 16 MB")), extra == 1)
            << picture.Problem().toStdString();
    }
}
