// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <atomic>
#include <functional>

#include "escapekey.h"

// While a read runs on the line's owner, the application takes no input at all but the Escape
// key, the stop all key (Pause) and the pointer on the one control let through (the dialog's
// "Abbrechen"): every other key, mouse, wheel and touch event is dropped, and a press of Escape
// is kept until the next read starts, so even a short tap stops a read before its next packet.
// Timers, painting and the window system's other events go on as usual.
//
// The Escape that stops a scan is often still held when the read ends, and its key repeat
// would go on to close the dialog. The window system does not always mark repeats as such (a
// repeat can arrive as a plain release and press), so after a read Escape stays dropped until
// it has been quiet for longer than any key repeat delay.
class EscapeOnlyInput : public QObject, public EscapeKey {
public:
    // Longer than the delay before a held key repeats (usually 250 to 660 ms).
    static constexpr qint64 QuietMs = 1000;

    // Starts dropping input and forgets an earlier Escape.
    void Arm();
    // Takes input again; Escape once it has been quiet for QuietMs.
    void Disarm();
    // Stops a running read as if Escape had been pressed.
    void Press() { pressed_ = true; }
    // The control whose mouse and touch input goes through while armed.
    void LetThrough(QWidget* control) { letThrough_ = control; }

    // Asked from the read's thread.
    bool Down() override { return pressed_; }

    // Told on the window's thread when Escape is pressed while armed, for an operation that
    // does not ask Down() itself.
    std::function<void()> OnPressed;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool EscapeQuiet() const;
    void Detach();
    // The pointer event goes to the control let through, or to the window that holds it (which
    // hands it on to the control under the pointer, where it is looked at again).
    bool ForControlLetThrough(QObject* watched) const;

    std::atomic<bool> pressed_{false};
    bool armed_ = false;
    bool installed_ = false;
    QPointer<QWidget> letThrough_;
    // Since the last Escape event; invalid when there was none since Arm.
    QElapsedTimer lastEscape_;
};
