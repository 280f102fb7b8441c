// SPDX-License-Identifier: GPL-3.0-or-later
#include "locopicture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <algorithm>


namespace {

QString FormatName(const QByteArray& format) {
    return format == "png" ? QStringLiteral("PNG") : QStringLiteral("JPEG");
}

// The format a file's extension names: "png", "jpeg", or empty for a bitmap.
QByteArray FormatOf(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return "png";
    if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg")) return "jpeg";
    return {};
}

// The JPEG decoder fills a picture cut short with grey and calls it read. Inside the
// compressed data every 0xFF byte is followed by 0x00 or a restart marker, so the end-of-image
// marker after the first start of a scan is the file's real end.
bool JpegReachesItsEnd(const QByteArray& bytes) {
    const qsizetype scan = bytes.indexOf(QByteArrayLiteral("\xFF\xDA"));
    return scan >= 0 && bytes.indexOf(QByteArrayLiteral("\xFF\xD9"), scan + 2) >= 0;
}

// The device's bytes, at most limit + 1 of them. One read of the limit would set the whole limit
// aside for every picture, however small: a file is read at the size it has, a stream in pieces.
QByteArray ReadAtMost(QIODevice& device, qint64 limit) {
    constexpr qint64 Piece = 4096;
    QByteArray bytes;
    while (bytes.size() <= limit) {
        const qsizetype had = bytes.size();
        const qint64 want = std::min(std::max(device.bytesAvailable(), Piece), limit + 1 - had);
        bytes.resize(had + want);
        const qint64 got = device.read(bytes.data() + had, want);
        bytes.resize(had + std::max<qint64>(got, 0));
        if (got <= 0) break;
    }
    return bytes;
}

}  // namespace

int CLocoPicture::Fail(const QString& problem) {
    dib_ = CDibPicture();
    image_ = QImage();
    problem_ = problem;
    return 0;
}

int CLocoPicture::LoadFile(const QString& path) {
    Fail({});
    const QByteArray format = FormatOf(path);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("Die Datei lässt sich nicht öffnen."));
    if (!format.isEmpty()) return LoadImage(file, format);

    file.close();
    dib_.LoadFile(path);
    // A bitmap without a colour table is loaded all the same.
    if (!dib_.IsLoaded()) {
        return Fail(QStringLiteral(
            "Die Datei ist kein lesbares BMP-Bild (abgeschnitten, beschädigt oder ein anderes "
            "Format)."));
    }
    return 1;
}

int CLocoPicture::LoadImage(QIODevice& device, const QByteArray& format) {
    Fail({});
    if (!QImageReader::supportedImageFormats().contains(format)) {
        return Fail(
            QStringLiteral("%1-Bilder kann dieses System nicht lesen (das Bildformat von Qt "
                           "fehlt).")
                .arg(FormatName(format)));
    }
    const QByteArray bytes = ReadAtMost(device, MaxImageFileBytes);
    if (bytes.size() > MaxImageFileBytes) {
        return Fail(QStringLiteral("Die Datei ist größer als %1 MB.")
                        .arg(MaxImageFileBytes / (1024 * 1024)));
    }
    const QString unreadable =
        QStringLiteral(
            "Die Datei ist kein lesbares %1-Bild (abgeschnitten, beschädigt oder ein "
            "anderes Format).")
            .arg(FormatName(format));
    if (format == "jpeg" && !JpegReachesItsEnd(bytes)) return Fail(unreadable);

    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoDetectImageFormat(false);
    const QSize size = reader.size();
    if (size.width() > MaxImageSide || size.height() > MaxImageSide) {
        return Fail(QStringLiteral("Das Bild ist %1 × %2 Bildpunkte groß; ein Lokbild darf "
                                   "höchstens %3 × %3 groß sein (die Listen zeigen es in seiner "
                                   "eigenen Größe).")
                        .arg(size.width())
                        .arg(size.height())
                        .arg(MaxImageSide));
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) return Fail(unreadable);
    image_ = std::move(image);
    return 1;
}

int CLocoPicture::Width() const { return dib_.IsLoaded() ? dib_.Width() : image_.width(); }

int CLocoPicture::Height() const { return dib_.IsLoaded() ? dib_.Height() : image_.height(); }

void CLocoPicture::Draw(QPainter& surface, int x, int y) const {
    if (dib_.IsLoaded()) {
        dib_.Draw(surface, x, y);
    } else if (!image_.isNull()) {
        surface.drawImage(QPoint(x, y), image_);
    }
}
