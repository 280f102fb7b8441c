// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturelookup.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

const QString BitmapExtension = QStringLiteral(".BMP");

// The file of that name in the folder, the exact name first, else any case of it.
QString FindInFolder(const QString& folder, const QString& wanted) {
    if (QFileInfo(folder + wanted).isFile()) return folder + wanted;
    // Hidden too: an empty name looks for ".BMP", just as an exact lookup would.
    const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0) return folder + entry;
    }
    return {};
}

}  // namespace

bool NamesImageFile(const QString& pictureName) {
    for (const char* extension : {".png", ".jpg", ".jpeg"}) {
        if (pictureName.endsWith(QLatin1String(extension), Qt::CaseInsensitive)) return true;
    }
    return false;
}

QString FindPictureFile(const QString& imagesFolder, const QString& pictureName) {
    if (pictureName.contains(QLatin1Char('/')) || pictureName.contains(QChar(0))) return {};
    const QString bitmap = FindInFolder(imagesFolder, pictureName + BitmapExtension);
    if (!bitmap.isEmpty() || !NamesImageFile(pictureName)) return bitmap;
    return FindInFolder(imagesFolder, pictureName);
}

PictureChoice PictureNameForFile(const QString& imagesFolder, const QString& file) {
    PictureChoice choice;
    const QFileInfo picked(file);
    // The folder itself is compared, not where a link in it points: the lookup goes by names.
    const QString folder = QDir(imagesFolder).canonicalPath();
    if (folder.isEmpty() || picked.absoluteDir().canonicalPath() != folder) return choice;

    const QString fileName = picked.fileName();
    if (fileName.endsWith(BitmapExtension, Qt::CaseInsensitive)) {
        choice.Name = fileName.chopped(BitmapExtension.size());
    } else if (NamesImageFile(fileName)) {
        choice.Name = fileName;
    } else {
        choice.Outcome = PictureChoice::Result::Unsupported;
        return choice;
    }
    const QString found = FindPictureFile(imagesFolder, choice.Name);
    const bool same =
        !found.isEmpty() && QFileInfo(found).canonicalFilePath() == picked.canonicalFilePath();
    choice.Outcome = same ? PictureChoice::Result::Taken : PictureChoice::Result::Ambiguous;
    return choice;
}
