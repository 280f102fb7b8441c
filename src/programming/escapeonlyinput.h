// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <atomic>

#include "escapekey.h"

// While a read runs on its own thread, the application takes no input at all but the Escape
// key and the stop all key (Pause): every other key, mouse, wheel and touch event is dropped, and a press of Escape is kept until
// the next read starts, so even a short tap stops a scan before its next candidate. Timers,
// painting and the window system's other events go on as usual.
class EscapeOnlyInput : public QObject, public EscapeKey {
public:
    // Starts dropping input and forgets an earlier Escape.
    void Arm();
    // Takes input again.
    void Disarm();
    // Stops a running scan as if Escape had been pressed.
    void Press() { pressed_ = true; }

    // Asked from the read's thread.
    bool Down() override { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::atomic<bool> pressed_{false};
    bool armed_ = false;
};
