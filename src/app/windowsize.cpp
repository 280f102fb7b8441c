// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowsize.h"

#include <algorithm>

#include "deskscale.h"
#include "profile.h"

namespace WindowSize {

QSize Read(const Profile& profile, const QRect& screenArea) {
    int width = profile.GetProfileInt(Section, WidthKey, DeskScale::DesignWidth);
    int height = profile.GetProfileInt(Section, HeightKey, DeskScale::DesignHeight);
    if (!screenArea.isEmpty()) {
        width = std::min(width, screenArea.width());
        height = std::min(height, screenArea.height());
    }
    return {std::max(width, DeskScale::DesignWidth), std::max(height, DeskScale::DesignHeight)};
}

void Write(Profile& profile, QSize size) {
    const int width = size.width();
    const int height = size.height();
    const bool kept = !profile.GetProfileString(Section, WidthKey, "").empty() ||
                      !profile.GetProfileString(Section, HeightKey, "").empty();
    const bool isDefault = width == DeskScale::DesignWidth && height == DeskScale::DesignHeight;
    if (!kept && isDefault) return;
    if (profile.GetProfileInt(Section, WidthKey, -1) == width &&
        profile.GetProfileInt(Section, HeightKey, -1) == height) {
        return;
    }
    Profile::Batch batch(profile);
    profile.WriteProfileInt(Section, WidthKey, width);
    profile.WriteProfileInt(Section, HeightKey, height);
}

}  // namespace WindowSize
