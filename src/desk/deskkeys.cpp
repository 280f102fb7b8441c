#include "deskkeys.h"

#include <QKeyEvent>

namespace DeskKeys {

int FromEvent(const QKeyEvent& event) {
    const int key = event.key();
    // Shift+Tab still counts as Tab: it selects the next panel, not the previous one.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return Tab;
    if (key == Qt::Key_Space) return Space;
    if (key >= Qt::Key_1 && key <= Qt::Key_8) {
        // The keypad's digits are not panel keys.
        if (event.modifiers() & Qt::KeypadModifier) return None;
        return Digit1 + (key - Qt::Key_1);
    }
    if (key == Qt::Key_L) return Light;
    if (key == Qt::Key_R) return Reverse;
    if (key == Qt::Key_V) return Forward;
    if (key == Qt::Key_Escape || key == Qt::Key_Pause) return StopAll;
    return None;
}

}  // namespace DeskKeys
