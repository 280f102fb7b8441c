// SPDX-License-Identifier: GPL-3.0-or-later
#include "escapeonlyinput.h"

#include <QCoreApplication>
#include <QKeyEvent>

void EscapeOnlyInput::Arm() {
    pressed_ = false;
    if (!armed_) QCoreApplication::instance()->installEventFilter(this);
    armed_ = true;
}

void EscapeOnlyInput::Disarm() {
    if (armed_) QCoreApplication::instance()->removeEventFilter(this);
    armed_ = false;
}

bool EscapeOnlyInput::eventFilter(QObject* watched, QEvent* event) {
    if (!event->isInputEvent()) return QObject::eventFilter(watched, event);
    // The stop all key stays the operator's in every state: it goes on to whoever stops the
    // trains, and the read ends after the packet on the wire.
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause) {
        return QObject::eventFilter(watched, event);
    }
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        pressed_ = true;
    }
    return true;
}
