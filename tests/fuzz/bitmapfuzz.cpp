// SPDX-License-Identifier: GPL-3.0-or-later
// Picture files: the bitmap reader, every routine handed the bytes directly, unchecked, and the
// same bytes as a PNG or JPEG loco picture.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QtGlobal>
#include <cstdlib>

#include "dib.h"
#include "fuzzentry.h"
#include "locopicture.h"

namespace {

constexpr int FileHeaderBytes = 14;
constexpr int SurfaceSide = 48;

void Check(bool condition) {
    if (!condition) std::abort();
}

// Most inputs are no picture, and Qt's image readers say so on every one of them: two lines an
// input would fill a long run's log and slow it down. A fatal message still aborts.
const QtMessageHandler quietImageReaders = qInstallMessageHandler(
    [](QtMsgType type, const QMessageLogContext&, const QString&) {
        if (type == QtFatalMsg) std::abort();
    });

// Draws the picture twice: whole from its corner, and a part of it shifted partly off the
// surface, so clipping and source offsets are both taken.
void Draw(const DibBlock& block) {
    QImage surface(SurfaceSide, SurfaceSide, QImage::Format_RGB32);
    surface.fill(0);
    QPainter painter(&surface);
    DibPalette palette;
    const bool hasPalette = MakeDibPalette(block, palette) == 1;
    const int lines = DrawDib(painter, QRect(0, 0, SurfaceSide, SurfaceSide), &block,
                              QRect(0, 0, SurfaceSide, SurfaceSide), nullptr);
    Check(lines >= 0 && lines <= SurfaceSide);
    Check((lines > 0) <= DibIsDrawable(block));
    DrawDib(painter, QRect(-5, 7, 30, 30), &block, QRect(3, 2, 30, 30),
            hasPalette ? &palette : nullptr);
}

// A PNG or JPEG picture is drawn whole when read, and leaves nothing and a reason when not.
void LoadAsImage(const QByteArray& bytes, const QByteArray& format) {
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    CLocoPicture picture;
    const int loaded = picture.LoadImage(file, format);
    Check((loaded == 1) == picture.IsLoaded());
    Check((loaded == 1) == picture.Problem().isEmpty());
    Check(picture.Width() <= CLocoPicture::MaxImageSide &&
          picture.Height() <= CLocoPicture::MaxImageSide);
    QImage surface(SurfaceSide, SurfaceSide, QImage::Format_RGB32);
    surface.fill(0);
    QPainter painter(&surface);
    picture.Draw(painter, -3, 5);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file;
    file.setData(bytes);
    file.open(QIODevice::ReadOnly);
    if (const std::optional<DibBlock> block = ReadBitmapFile(file)) {
        Check(DibIsDrawable(*block));
        Draw(*block);
    }
    LoadAsImage(bytes, "png");
    LoadAsImage(bytes, "jpeg");

    // The same bytes behind a file header that was never checked, as a caller could pass them.
    if (size < FileHeaderBytes) return 0;
    const DibBlock raw(data + FileHeaderBytes, data + size);
    DibHasCoreHeader(raw);
    DibPixelWidth(raw);
    DibPixelHeight(raw);
    DibBitsPerPixel(raw);
    DibColorEntries(raw);
    DibColorTableBytes(raw);
    Check(DibPixelData(raw).size() <= raw.size());
    Draw(raw);
    return 0;
}
