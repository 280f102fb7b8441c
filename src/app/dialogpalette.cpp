// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogpalette.h"

#include <QDialog>
#include <QEvent>

QPalette DialogPalette::Palette() {
    // Built from the button colour: a light one gives black text and white fields, and the
    // shades of frames and disabled text follow from it.
    return QPalette(QColor(192, 192, 192));
}

bool DialogPalette::eventFilter(QObject* watched, QEvent* event) {
    // Polish comes once, before a widget is first shown; its children take the dialog's palette.
    if (event->type() == QEvent::Polish) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog != nullptr && !dialog->testAttribute(Qt::WA_SetPalette)) {
            dialog->setPalette(Palette());
        }
    }
    return QObject::eventFilter(watched, event);
}
