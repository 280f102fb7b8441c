// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <optional>

class QWidget;

// Asks the operator for a picture file, as "Bild wählen..." does. The desktop version opens a
// file dialog; tests answer without one.
class PictureChooser {
public:
    virtual ~PictureChooser() = default;

    // The file picked, starting in folder; nothing when the operator cancelled.
    virtual std::optional<QString> ChoosePicture(QWidget* parent, const QString& folder) = 0;
};
