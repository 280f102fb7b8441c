// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskkeys.h"

#include <QKeyEvent>

namespace DeskKeys {

namespace {

// Where the digits 1 to 8 of the main row sit on a PC keyboard, as the X server and Wayland
// number the keys (the kernel's key code plus 8): the same keys whatever the layout prints on
// them, and whatever symbol Shift gives them.
constexpr quint32 MainRowOneScanCode = 10;
constexpr quint32 MainRowEightScanCode = 17;

}  // namespace

int FromEvent(const QKeyEvent& event) {
    // Alt combinations belong to the menu, Ctrl combinations to the accelerators.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return None;
    const int key = event.key();
    // Shift+Tab still counts as Tab: it selects the next panel, not the previous one.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) return Tab;
    if (key == Qt::Key_Space) return Space;
    if (key >= Qt::Key_1 && key <= Qt::Key_8) {
        // The keypad's digits are not panel keys.
        if (event.modifiers() & Qt::KeypadModifier) return None;
        return Digit1 + (key - Qt::Key_1);
    }
    // Shift with a digit gives "!" or "\"" and so on, depending on the layout: the key counts.
    const quint32 scanCode = event.nativeScanCode();
    if ((event.modifiers() & Qt::ShiftModifier) && !(event.modifiers() & Qt::KeypadModifier) &&
        scanCode >= MainRowOneScanCode && scanCode <= MainRowEightScanCode) {
        return Digit1 + static_cast<int>(scanCode - MainRowOneScanCode);
    }
    if (key == Qt::Key_L) return Light;
    if (key == Qt::Key_R) return Reverse;
    if (key == Qt::Key_V) return Forward;
    if (key == Qt::Key_B) return Brake;
    if (key == Qt::Key_Escape || key == Qt::Key_Pause) return StopAll;
    return FunctionKeyOf(event);
}

int FunctionKeyOf(const QKeyEvent& event) {
    const int key = event.key();
    if (key < Qt::Key_F1 || key > Qt::Key_F12) return None;
    const int function = key - Qt::Key_F1 + 1;
    if (function == PaneFunctionKey) return None;
    return Function1 + function - 1;
}

bool HeldForTheMenu(const QKeyEvent& event) {
    return (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0;
}

}  // namespace DeskKeys
