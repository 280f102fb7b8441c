// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QRect>
#include <QSize>

class Profile;

// The main window's size, kept in the profile from one run to the next: the desk comes back
// as large as it was left. Section "Window", keys "Width" and "Height" in pixels.
namespace WindowSize {

inline constexpr const char* Section = "Window";
inline constexpr const char* WidthKey = "Width";
inline constexpr const char* HeightKey = "Height";

// The size to open with: the kept one, never below the desk's own 640 x 480 and never larger
// than the screen's free area (a profile from a larger screen still gives a window that fits).
// An empty screen area puts no upper bound.
QSize Read(const Profile& profile, const QRect& screenArea);
// Writes the size unless the profile holds it already, or it is the default and nothing is
// kept: a profile is never rewritten for nothing.
void Write(Profile& profile, QSize size);

}  // namespace WindowSize
