// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <set>
#include <string>

#include "picturelookup.h"

class MessageSink;

// What the definitions dialog says about the picture a loco names. The line beside the preview
// says it for as long as the picture is named; a box says once, for each file, why a picture
// that is there cannot be read, so stepping back and forth does not repeat it.
class PictureReport {
public:
    PictureReport(QString imagesFolder, MessageSink& messages);

    // Empty when the picture shows or no picture is named; else why the loco shows none.
    QString Line(const std::string& pictureName) const;
    // The box for a picture that is there but cannot be read; nothing for any other, or for a
    // file already told about.
    void TellOnce(const std::string& pictureName);
    // The box for a picked file that no picture name can stand for.
    void TellRefused(const PictureChoice& choice, const QString& file);

    const QString& ImagesFolder() const { return imagesFolder_; }

private:
    QString imagesFolder_;
    MessageSink& messages_;
    std::set<QString> told_;
};
