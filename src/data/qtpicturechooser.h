// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "picturechooser.h"

// The file dialog for loco pictures, offering the kinds of file the loco lists can show.
class QtPictureChooser : public PictureChooser {
public:
    std::optional<QString> ChoosePicture(QWidget* parent, const QString& folder) override;
};
