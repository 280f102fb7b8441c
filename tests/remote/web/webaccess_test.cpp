// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "profile.h"
#include "tempfolder.h"
#include "webaccess.h"

namespace {

TEST(WebAccess, TokensAreFreshAndOnlyTheWholeTokenMatches) {
    std::set<QString> seen;
    for (int i = 0; i < 50; ++i) {
        const QString token = WebAccess::NewToken();
        EXPECT_EQ(token.size(), 32);
        EXPECT_TRUE(WebAccess::UsableToken(token));
        seen.insert(token);
    }
    EXPECT_EQ(seen.size(), 50u);

    struct Row {
        const char* expected;
        const char* given;
        bool matches;
    };
    const Row rows[] = {
        {"abcdef0123456789", "abcdef0123456789", true},
        {"abcdef0123456789", "abcdef012345678", false},
        {"abcdef0123456789", "abcdef01234567890", false},
        {"abcdef0123456789", "Abcdef0123456789", false},
        {"abcdef0123456789", "", false},
        {"", "", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(WebAccess::TokenMatches(row.expected, row.given), row.matches)
            << row.expected << " / " << row.given;
    }
    for (const char* bad : {"short", "0123456789abcdef<script>", "0123456789 abcdef0",
                            "0123456789abcdef%20"}) {
        EXPECT_FALSE(WebAccess::UsableToken(bad)) << bad;
    }
}

// Section Web: off by default on port 12080; the token is made when the server is first
// switched on, kept from then on, and replaced when it is unusable.
TEST(WebSettings, TheTokenIsMadeOnceAndKeptInTheProfile) {
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    WriteBytes(path, "[Web]\nPort=99999\n");
    Profile profile(path);

    WebSettings settings = WebSettings::Read(profile);
    EXPECT_FALSE(settings.Enabled);
    EXPECT_EQ(settings.Port, 12080);
    EXPECT_TRUE(settings.Token.isEmpty());

    ASSERT_TRUE(settings.WriteEnabled(profile, true));
    const QString token = WebSettings::Read(profile).Token;
    EXPECT_TRUE(WebAccess::UsableToken(token));
    EXPECT_TRUE(WebSettings::Read(profile).Enabled);

    settings.WriteEnabled(profile, false);
    settings.WriteEnabled(profile, true);
    EXPECT_EQ(WebSettings::Read(profile).Token, token);

    settings.WriteNewToken(profile);
    EXPECT_NE(WebSettings::Read(profile).Token, token);

    profile.WriteProfileString("Web", "Token", "x y");
    EXPECT_TRUE(WebSettings::Read(profile).Token.isEmpty());
}

TEST(WebSettings, TheTokenIsRequiredUnlessTheProfileSaysOtherwise) {
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    WriteBytes(path, "[Web]\nEnabled=1\n");
    Profile profile(path);
    WebSettings settings = WebSettings::Read(profile);
    EXPECT_TRUE(settings.RequireToken);
    ASSERT_TRUE(settings.WriteRequireToken(profile, false));
    EXPECT_FALSE(WebSettings::Read(profile).RequireToken);
    EXPECT_NE(ReadBytes(path).find("RequireToken=0"), std::string::npos);
    ASSERT_TRUE(settings.WriteRequireToken(profile, true));
    EXPECT_TRUE(WebSettings::Read(profile).RequireToken);
}

// The key sat in a profile that every user of the machine could read. Writing it, the first
// time or anew, makes the profile the owner's alone; a key stored before is guarded from the
// start; a profile without a key keeps its mode.
TEST(WebSettings, TheKeyWasReadableByOtherUsers) {
    TempFolder folder;
    const auto modeOf = [](const std::string& path) {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 07777u;
    };
    struct Case {
        const char* name;
        const char* bytes;
        std::function<void(Profile&)> write;
    };
    const Case cases[] = {
        {"first", "[Web]\nPort=12080\n",
         [](Profile& p) { WebSettings::Read(p).WriteEnabled(p, true); }},
        {"anew", "[Web]\nPort=12080\n", [](Profile& p) { WebSettings::Read(p).WriteNewToken(p); }},
        {"stored", "[Web]\nToken=0123456789abcdef0123\n", &WebSettings::KeepTokenPrivate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.File(std::string(c.name) + ".ini");
        WriteBytes(path, c.bytes);
        ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
        Profile profile(path);
        c.write(profile);
        EXPECT_EQ(modeOf(path), 0600u);
        EXPECT_TRUE(WebAccess::UsableToken(WebSettings::Read(profile).Token));
    }
    const std::string keyless = folder.File("keyless.ini");
    WriteBytes(keyless, "[Web]\nEnabled=0\n");
    ASSERT_EQ(::chmod(keyless.c_str(), 0644), 0);
    Profile profile(keyless);
    WebSettings::KeepTokenPrivate(profile);
    WebSettings::Read(profile).WriteEnabled(profile, false);
    EXPECT_EQ(modeOf(keyless), 0644u);
}

}  // namespace
