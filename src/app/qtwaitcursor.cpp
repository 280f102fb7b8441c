// SPDX-License-Identifier: GPL-3.0-or-later
#include "qtwaitcursor.h"

#include <QCursor>
#include <QGuiApplication>

QtWaitCursor::~QtWaitCursor() {
    while (shown_ > 0) Restore();
}

void QtWaitCursor::Show() {
    // The override cursors form a stack, so the cursor shown before comes back on Restore.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++shown_;
}

void QtWaitCursor::Restore() {
    if (shown_ == 0) return;
    QGuiApplication::restoreOverrideCursor();
    --shown_;
}
