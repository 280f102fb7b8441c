// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturelookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

QString FindPictureFile(const QString& imagesFolder, const QString& pictureName) {
    if (pictureName.contains(QLatin1Char('/')) || pictureName.contains(QChar(0))) return {};
    const QString wanted = pictureName + QStringLiteral(".BMP");
    if (QFileInfo(imagesFolder + wanted).isFile()) return imagesFolder + wanted;

    // Hidden too: an empty name looks for ".BMP", just as an exact lookup would.
    const QStringList entries =
        QDir(imagesFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return imagesFolder + entry;
    }
    return {};
}
