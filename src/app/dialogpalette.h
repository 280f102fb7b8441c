// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPalette>

// The program's dialogs and message boxes are light grey with black text, whatever colours the
// desktop's theme gives other windows: a dark theme would otherwise put light text on the grey.
// Installed once as an event filter of the application, it gives every dialog the palette as
// the dialog is made ready to be shown, so dialogs added later need nothing of their own. A
// dialog that sets a palette itself keeps it.
class DialogPalette : public QObject {
public:
    explicit DialogPalette(QObject* parent = nullptr) : QObject(parent) {}

    // Grey 192, 192, 192 with black text; fields white with black text.
    static QPalette Palette();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
