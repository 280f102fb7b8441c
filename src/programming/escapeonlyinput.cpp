// SPDX-License-Identifier: GPL-3.0-or-later
#include "escapeonlyinput.h"

#include <QCoreApplication>
#include <QKeyEvent>

void EscapeOnlyInput::Arm() {
    pressed_ = false;
    armed_ = true;
    if (!installed_) QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void EscapeOnlyInput::Disarm() {
    armed_ = false;
    if (!escapeHeld_) Detach();
}

void EscapeOnlyInput::Detach() {
    if (installed_) QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
}

bool EscapeOnlyInput::eventFilter(QObject* watched, QEvent* event) {
    if (!event->isInputEvent()) return QObject::eventFilter(watched, event);
    const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
    const auto* keyEvent = key ? static_cast<QKeyEvent*>(event) : nullptr;
    if (keyEvent == nullptr || keyEvent->key() != Qt::Key_Escape) return armed_;

    if (event->type() == QEvent::KeyPress) {
        if (armed_) pressed_ = true;
        escapeHeld_ = true;
    } else if (!keyEvent->isAutoRepeat()) {
        escapeHeld_ = false;
        if (!armed_) Detach();
    }
    return true;
}
