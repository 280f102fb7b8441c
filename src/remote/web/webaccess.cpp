// SPDX-License-Identifier: GPL-3.0-or-later
#include "webaccess.h"

#include <QRandomGenerator>
#include <array>
#include <cstdint>

#include "profile.h"

namespace WebAccess {

QString NewToken() {
    // QRandomGenerator::system() reads the operating system's random source, not a seeded
    // generator.
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    QString token;
    for (quint32 word : words) token += QString("%1").arg(word, 8, 16, QLatin1Char('0'));
    return token;
}

bool UsableToken(const QString& token) {
    if (token.size() < 16 || token.size() > 128) return false;
    for (QChar c : token) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) return false;
    }
    return true;
}

bool TokenMatches(std::string_view expected, std::string_view given) {
    if (expected.empty()) return false;
    std::size_t difference = expected.size() ^ given.size();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const char offered = i < given.size() ? given[i] : '\0';
        difference |= static_cast<unsigned char>(expected[i] ^ offered);
    }
    return difference == 0;
}

}  // namespace WebAccess

WebSettings WebSettings::Read(const Profile& profile) {
    WebSettings settings;
    settings.Enabled = profile.GetProfileInt(Section, EnabledKey, EnabledDefault) != 0;
    const int port = profile.GetProfileInt(Section, PortKey, PortDefault);
    settings.Port = port >= 1 && port <= 65535 ? port : PortDefault;
    settings.Token = QString::fromStdString(profile.GetProfileString(Section, TokenKey, ""));
    if (!WebAccess::UsableToken(settings.Token)) settings.Token.clear();
    settings.RequireToken =
        profile.GetProfileInt(Section, RequireTokenKey, RequireTokenDefault) != 0;
    return settings;
}

void WebSettings::KeepTokenPrivate(Profile& profile) {
    if (!profile.GetProfileString(Section, TokenKey, "").empty()) profile.KeepOwnerOnly();
}

bool WebSettings::WriteEnabled(Profile& profile, bool enabled) {
    Profile::Batch batch(profile);
    if (enabled && Token.isEmpty()) {
        profile.KeepOwnerOnly();
        Token = WebAccess::NewToken();
        profile.WriteProfileString(Section, TokenKey, Token.toStdString());
    }
    Enabled = enabled;
    profile.WriteProfileInt(Section, EnabledKey, enabled ? 1 : 0);
    return batch.Commit();
}

bool WebSettings::WriteNewToken(Profile& profile) {
    profile.KeepOwnerOnly();
    Token = WebAccess::NewToken();
    return profile.WriteProfileString(Section, TokenKey, Token.toStdString());
}

bool WebSettings::WriteRequireToken(Profile& profile, bool required) {
    RequireToken = required;
    return profile.WriteProfileInt(Section, RequireTokenKey, required ? 1 : 0);
}
