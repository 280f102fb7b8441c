// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QKeyEvent;

// The keys the desk acts on, by their key codes: the letters are the upper-case codes whatever
// Shift or Caps Lock say, and the digits are those of the main keyboard row.
namespace DeskKeys {

constexpr int None = 0;
constexpr int Tab = 9;
constexpr int Space = 32;
constexpr int Digit1 = 49;
constexpr int Digit8 = 56;
constexpr int Light = 76;    // L
constexpr int Reverse = 82;  // R
constexpr int Forward = 86;  // V
// Brakes the selected panel's loco to a stop with its braking time.
constexpr int Brake = 66;  // B
// Escape and Pause both stop every loco; the operator reaches for either in a hurry.
constexpr int StopAll = 27;  // Escape
// F1 to F12 switch the functions F1 to F12 of the selected panel's loco. F6 is not among them:
// it belongs to the main window's pane keys (F6 and Shift+F6).
constexpr int Function1 = 112;  // F1
constexpr int Function12 = 123;
constexpr int PaneFunctionKey = 6;

// The function (1..12) that a desk key switches; 0 for any other key.
constexpr int FunctionOf(int key) {
    return key >= Function1 && key <= Function12 ? key - Function1 + 1 : 0;
}

// The desk key that the event stands for, or None. With Ctrl or Alt held no key is a desk key;
// Shift with a digit of the main row is that digit.
int FromEvent(const QKeyEvent& event);

// The function key the event's key is, whatever modifiers are held: a function key let go
// must switch its function off even when Ctrl or Alt went down meanwhile. None for others.
int FunctionKeyOf(const QKeyEvent& event);

// Ctrl or Alt is held: the key is the menu's or an accelerator's, never the desk's.
bool HeldForTheMenu(const QKeyEvent& event);

}  // namespace DeskKeys
