// SPDX-License-Identifier: GPL-3.0-or-later
#include "deskcolors.h"

#include "profile.h"

namespace {

QColor ReadColor(const Profile& profile, const char* prefix, QColor fallback) {
    const std::string name(prefix);
    const auto component = [&](const char* suffix, int defaultValue) {
        return profile.GetProfileInt("Colors", name + suffix, defaultValue) & 0xFF;
    };
    return QColor(component("_R", fallback.red()), component("_G", fallback.green()),
                  component("_B", fallback.blue()));
}

}  // namespace

DeskColors DeskColors::Read(const Profile& profile) {
    const DeskColors defaults;
    DeskColors colors;
    colors.Speed = ReadColor(profile, "Speed", defaults.Speed);
    colors.SpeedSelected = ReadColor(profile, "SpeedSelected", defaults.SpeedSelected);
    colors.SpeedShadow = ReadColor(profile, "SpeedBk", defaults.SpeedShadow);
    return colors;
}
