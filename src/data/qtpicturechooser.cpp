// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtpicturechooser.h"

#include <QFileDialog>

std::optional<QString> QtPictureChooser::ChoosePicture(QWidget* parent, const QString& folder) {
    // File names on Linux keep their case, and pictures from Windows often carry upper-case
    // extensions.
    const QString filter = QStringLiteral(
        "Lokbilder (*.bmp *.BMP *.Bmp *.png *.PNG *.Png *.jpg *.JPG *.Jpg *.jpeg *.JPEG *.Jpeg);;"
        "Alle Dateien (*)");
    const QString file = QFileDialog::getOpenFileName(parent, QStringLiteral("Bild wählen"),
                                                      folder, filter);
    if (file.isEmpty()) return std::nullopt;
    return file;
}
