// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

class CMovenaDoc;

// The loco pictures as a browser takes them: PNG, made from the roster's picture files (BMP, PNG
// or JPEG). Only a
// listed loco's own picture is served; the address picks the roster entry, and the entry's
// picture name is looked up in the images folder as the desk's selectors do, so no request
// names a file.
class WebPictures {
public:
    WebPictures(const CMovenaDoc& doc, QString imagesFolder);

    bool Has(int address) const;
    // Empty when the loco is not listed, has no picture, or its file cannot be read.
    QByteArray Png(int address) const;

private:
    QString File(int address) const;

    const CMovenaDoc& doc_;
    QString imagesFolder_;
};
