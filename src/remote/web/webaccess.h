// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string_view>

class Profile;

// Who may use the web server: whoever shows the token the operator handed out. The token is
// made from the system's random source and kept in section Web of the profile; it is never
// written to a log.
namespace WebAccess {

// 128 random bits as 32 lower-case hexadecimal digits: short enough for a QR code a phone
// reads from across the room, and no character that needs escaping in a URL or in HTML.
QString NewToken();
// A token taken from the profile: 16 to 128 of the characters A-Z, a-z, 0-9, '-' and '_'.
// Anything else (a hand edit gone wrong) is not used: the server makes a new token instead.
bool UsableToken(const QString& token);
// Compares in time that depends only on the expected token's length, so the answer's timing
// tells a guesser nothing about how much of a guess was right. An empty expected token
// matches nothing.
bool TokenMatches(std::string_view expected, std::string_view given);

}  // namespace WebAccess

// Section Web of the profile: whether the server runs, its port, its token, and whether clients
// must show the token.
struct WebSettings {
    static constexpr const char* Section = "Web";
    static constexpr const char* EnabledKey = "Enabled";
    static constexpr int EnabledDefault = 0;
    static constexpr const char* PortKey = "Port";
    static constexpr int PortDefault = 12080;
    static constexpr const char* TokenKey = "Token";
    static constexpr const char* RequireTokenKey = "RequireToken";
    static constexpr int RequireTokenDefault = 1;

    bool Enabled = false;
    // 1..65535; a value outside reads as the default.
    int Port = PortDefault;
    // Empty until the server is first switched on.
    QString Token;
    // Off, anyone who reaches the port may drive (for clients that cannot send a key).
    bool RequireToken = true;

    static WebSettings Read(const Profile& profile);
    // A profile that holds a token (a stored one too, which an older version wrote for all to
    // read) is the owner's alone from now on.
    static void KeepTokenPrivate(Profile& profile);
    // Switches the server on or off in the profile; switching on makes the token the first
    // time (or when the stored one is not usable). False when the profile could not be written.
    bool WriteEnabled(Profile& profile, bool enabled);
    // A new token: every link handed out so far stops working.
    bool WriteNewToken(Profile& profile);
    bool WriteRequireToken(Profile& profile, bool required);
};
