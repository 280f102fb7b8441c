// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

// The 8-point face the definitions dialogs were laid out for, then its closest stand-ins.
inline QFont DefinitionsDialogFont() {
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("Arial")});
    font.setPointSize(8);
    return font;
}
