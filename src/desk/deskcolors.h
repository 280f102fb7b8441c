// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>

class Profile;

// The colours of the desk, in one place. The speed colours come from the profile; the greys of
// the background and the etched edges are fixed, so the desk looks the same under any theme.
struct DeskColors {
    QColor Speed{255, 0, 0};
    QColor SpeedSelected{255, 255, 0};
    QColor SpeedShadow{127, 127, 127};

    // Section Colors, keys Speed_R/G/B, SpeedSelected_R/G/B, SpeedBk_R/G/B; the low eight bits
    // of each value.
    static DeskColors Read(const Profile& profile);

    static QColor Background() { return QColor(192, 192, 192); }
    static QColor EdgeShadow() { return QColor(128, 128, 128); }
    static QColor EdgeHighlight() { return QColor(255, 255, 255); }
};
