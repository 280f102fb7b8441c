// SPDX-License-Identifier: GPL-3.0-or-later
#include "webpictures.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <algorithm>

#include "locopicture.h"
#include "movenadoc.h"
#include "picturelookup.h"

WebPictures::WebPictures(const CMovenaDoc& doc, QString imagesFolder)
    : doc_(doc), imagesFolder_(std::move(imagesFolder)) {}

QString WebPictures::File(int address) const {
    if (!doc_.Addresses().Holds(address)) return {};
    const std::vector<int32_t>& listed = doc_.DefinedAddresses;
    if (std::find(listed.begin(), listed.end(), address) == listed.end()) return {};
    const std::string& bitmap = doc_.Definition(address).Bitmap;
    if (bitmap.empty()) return {};
    return FindPictureFile(imagesFolder_, QString::fromStdString(bitmap));
}

bool WebPictures::Has(int address) const { return !File(address).isEmpty(); }

QByteArray WebPictures::Png(int address) const {
    const QString file = File(address);
    if (file.isEmpty()) return {};
    CLocoPicture picture;
    picture.LoadFile(file);
    if (!picture.IsLoaded() || picture.Width() <= 0 || picture.Height() <= 0) return {};
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        picture.Draw(painter, 0, 0);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return png;
}
