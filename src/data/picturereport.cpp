// SPDX-License-Identifier: GPL-3.0-or-later
#include "picturereport.h"

#include <QFileInfo>

#include "definitionmessages.h"
#include "locopicture.h"
#include "messagesink.h"

namespace {

// The file a name makes the lookup look for.
QString SoughtFile(const QString& name) {
    return NamesImageFile(name) ? name : name + QStringLiteral(".BMP");
}

}  // namespace

PictureReport::PictureReport(QString imagesFolder, MessageSink& messages)
    : imagesFolder_(std::move(imagesFolder)), messages_(messages) {}

QString PictureReport::Line(const std::string& pictureName) const {
    if (pictureName.empty()) return {};
    const QString name = QString::fromStdString(pictureName);
    const QString file = FindPictureFile(imagesFolder_, name);
    if (file.isEmpty()) {
        return QStringLiteral("Kein Bild „%1“ im Bilder-Ordner.").arg(SoughtFile(name));
    }
    CLocoPicture picture;
    if (picture.LoadFile(file) == 1) return {};
    return QStringLiteral("Bild nicht lesbar: %1").arg(picture.Problem());
}

void PictureReport::TellOnce(const std::string& pictureName) {
    const QString file = FindPictureFile(imagesFolder_, QString::fromStdString(pictureName));
    if (pictureName.empty() || file.isEmpty() || told_.count(file) > 0) return;
    CLocoPicture picture;
    if (picture.LoadFile(file) == 1) return;
    told_.insert(file);
    const QString text = QStringLiteral(
                             "Das Bild „%1“ lässt sich nicht zeigen. %2\n"
                             "Die Lok erscheint ohne Bild.")
                             .arg(QFileInfo(file).fileName(), picture.Problem());
    messages_.ShowMessage(text.toStdString(), DefinitionMessages::MessageTitle,
                          MessageIcon::Warning, MessageButtons::Ok);
}

void PictureReport::TellRefused(const PictureChoice& choice, const QString& file) {
    QString text;
    switch (choice.Outcome) {
        case PictureChoice::Result::Taken:
            return;
        case PictureChoice::Result::Outside:
            text = QStringLiteral(
                       "Lokbilder müssen im Bilder-Ordner liegen:\n%1\n"
                       "Kopieren Sie „%2“ dorthin und wählen Sie es dort aus.")
                       .arg(imagesFolder_, QFileInfo(file).fileName());
            break;
        case PictureChoice::Result::Unsupported:
            text = QStringLiteral(
                       "„%1“ ist kein Lokbild: es gehen BMP-, PNG- und JPEG-Dateien "
                       "(.bmp, .png, .jpg, .jpeg).")
                       .arg(QFileInfo(file).fileName());
            break;
        case PictureChoice::Result::Ambiguous:
            text = QStringLiteral(
                       "Der Bildname „%1“ führt im Bilder-Ordner zu einer anderen "
                       "Datei als „%2“ (gleicher Name in anderer Schreibweise). "
                       "Benennen Sie eine der beiden Dateien um.")
                       .arg(choice.Name, QFileInfo(file).fileName());
            break;
    }
    messages_.ShowMessage(text.toStdString(), DefinitionMessages::MessageTitle,
                          MessageIcon::Warning, MessageButtons::Ok);
}
