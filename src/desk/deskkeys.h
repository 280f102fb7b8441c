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

// The desk key that the event stands for, or None. With Ctrl or Alt held no key is a desk key;
// Shift with a digit of the main row is that digit.
int FromEvent(const QKeyEvent& event);

// Ctrl or Alt is held: the key is the menu's or an accelerator's, never the desk's.
bool HeldForTheMenu(const QKeyEvent& event);

}  // namespace DeskKeys
