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
    if (address < CMovenaDoc::FirstAddress || address > CMovenaDoc::LastAddress) return {};
    const auto listed = doc_.DefinedAddresses.begin() +
                        std::clamp<int>(doc_.DefinedCount, 0, CMovenaDoc::AddressCount);
    if (std::find(doc_.DefinedAddresses.begin(), listed, address) == listed) return {};
    if (doc_.Bitmap[address].empty()) return {};
    return FindPictureFile(imagesFolder_, QString::fromStdString(doc_.Bitmap[address]));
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
