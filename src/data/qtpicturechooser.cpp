// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtpicturechooser.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "locopicture.h"

namespace {

// The preview beside the file list: as large as a picture in the panels' lists may usefully be.
constexpr QSize PreviewSize(160, 120);

// Shows the file under the cursor as the lists would draw it, or why it cannot be shown.
void ShowPreview(QLabel& preview, const QString& file) {
    CLocoPicture picture;
    if (file.isEmpty() || QFileInfo(file).isDir() || picture.LoadFile(file) == 0) {
        preview.setPixmap({});
        preview.setText(file.isEmpty() || QFileInfo(file).isDir() ? QString() : picture.Problem());
        return;
    }
    QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        picture.Draw(painter, 0, 0);
    }
    // Small pictures at their own size, so the preview shows their real pixels.
    if (image.width() > PreviewSize.width() || image.height() > PreviewSize.height()) {
        image = image.scaled(PreviewSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    preview.setPixmap(QPixmap::fromImage(image));
}

}  // namespace

std::optional<QString> QtPictureChooser::ChoosePicture(QWidget* parent, const QString& folder) {
    // File names on Linux keep their case, and pictures from Windows often carry upper-case
    // extensions.
    const QString filter = QStringLiteral(
        "Lokbilder (*.bmp *.BMP *.Bmp *.png *.PNG *.Png *.jpg *.JPG *.Jpg *.jpeg *.JPEG *.Jpeg);;"
        "Alle Dateien (*)");
    QFileDialog dialog(parent, QStringLiteral("Bild wählen"), folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, which has room for the preview.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* preview = new QLabel(&dialog);
    preview->setObjectName(QStringLiteral("picturePreview"));
    preview->setFixedSize(PreviewSize);
    preview->setAlignment(Qt::AlignCenter);
    preview->setWordWrap(true);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        grid->addWidget(preview, 1, grid->columnCount(), grid->rowCount() - 1, 1);
    }
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& file) { ShowPreview(*preview, file); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front();
}
