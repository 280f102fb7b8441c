// SPDX-License-Identifier: GPL-3.0-or-later
#include "escapeonlyinput.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

void EscapeOnlyInput::Arm() {
    pressed_ = false;
    armed_ = true;
    lastEscape_.invalidate();
    if (!installed_) QCoreApplication::instance()->installEventFilter(this);
    installed_ = true;
}

void EscapeOnlyInput::Disarm() {
    armed_ = false;
    if (EscapeQuiet()) Detach();
}

bool EscapeOnlyInput::EscapeQuiet() const {
    return !lastEscape_.isValid() || lastEscape_.elapsed() >= QuietMs;
}

void EscapeOnlyInput::Detach() {
    if (installed_) QCoreApplication::instance()->removeEventFilter(this);
    installed_ = false;
}

bool EscapeOnlyInput::ForControlLetThrough(QObject* watched) const {
    if (letThrough_ == nullptr || !letThrough_->isVisible() || !letThrough_->isEnabled()) {
        return false;
    }
    return watched == letThrough_ || watched == letThrough_->window()->windowHandle();
}

bool EscapeOnlyInput::eventFilter(QObject* watched, QEvent* event) {
    if (!event->isInputEvent()) return QObject::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    const bool keyEvent =
        type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    // The stop all key stays the operator's in every state: it goes on to whoever stops the
    // trains, and the read ends after the packet on the wire.
    if (keyEvent && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Pause) return false;
    if (!keyEvent) return armed_ && !ForControlLetThrough(watched);
    if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return armed_;

    if (!armed_ && EscapeQuiet()) {
        // A fresh Escape after the read: the dialog takes it again.
        Detach();
        return false;
    }
    if (armed_ && type == QEvent::KeyPress) {
        pressed_ = true;
        if (OnPressed) OnPressed();
    }
    lastEscape_.start();
    return true;
}
