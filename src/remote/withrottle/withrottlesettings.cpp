// SPDX-License-Identifier: GPL-3.0-or-later
#include "withrottlesettings.h"

#include "profile.h"

namespace {
constexpr const char* EnabledKey = "Enabled";
constexpr const char* PortKey = "Port";
constexpr const char* NameKey = "Name";
constexpr const char* HeartbeatKey = "HeartbeatSeconds";
constexpr int MaxHeartbeatSeconds = 3600;
// DNS-SD names are one DNS label.
constexpr std::size_t MaxNameBytes = 63;

// Cuts at a character boundary, so a name never ends in half a UTF-8 sequence.
std::string CutUtf8(std::string text, std::size_t most) {
    if (text.size() <= most) return text;
    std::size_t end = most;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}
}  // namespace

WiThrottleSettings WiThrottleSettings::Read(const Profile& profile) {
    WiThrottleSettings settings;
    settings.Enabled = profile.GetProfileInt(Section, EnabledKey, 0) != 0;
    const int port = profile.GetProfileInt(Section, PortKey, DefaultPort);
    settings.Port = port >= 1 && port <= 65535 ? port : DefaultPort;
    std::string name = CutUtf8(profile.GetProfileString(Section, NameKey, DefaultName), MaxNameBytes);
    settings.Name = name.empty() ? DefaultName : name;
    const int heartbeat = profile.GetProfileInt(Section, HeartbeatKey, DefaultHeartbeatSeconds);
    settings.HeartbeatSeconds =
        heartbeat >= 1 && heartbeat <= MaxHeartbeatSeconds ? heartbeat : DefaultHeartbeatSeconds;
    return settings;
}

bool WiThrottleSettings::WriteEnabled(Profile& profile, bool enabled) {
    return profile.WriteProfileInt(Section, EnabledKey, enabled ? 1 : 0);
}
