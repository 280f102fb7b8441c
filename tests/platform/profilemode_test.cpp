// SPDX-License-Identifier: GPL-3.0-or-later
// Who may read the profile: as before a write, or its owner alone once it holds a secret.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile.h"
#include "tempfolder.h"

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return 07777;
    return info.st_mode & 07777;
}

// Sets the umask for one test and gives the old one back.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

TEST(ProfileMode, ANewFileFollowsTheUmaskAndAnOldOneKeepsItsMode) {
    const Umask mask(027);
    TempFolder folder;
    const std::string path = folder.File("Movena.ini");
    Profile profile(path);
    ASSERT_TRUE(profile.WriteProfileInt("System", "CommNr", 2));
    EXPECT_EQ(ModeOf(path), 0640u);
    ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    ASSERT_TRUE(profile.WriteProfileInt("System", "CommNr", 3));
    EXPECT_EQ(ModeOf(path), 0664u);
}

// A profile holding the browsers' key was as readable as the umask made it: anyone on the
// machine could copy the key. Once it holds a secret it is the owner's alone: a file written
// before is tightened at once, a new one is born so, and every later write, single or in a
// batch, keeps it so (also through a symbolic link, whose target is the file).
TEST(ProfileMode, AProfileWithASecretWasReadableByEveryone) {
    const Umask mask(022);
    TempFolder folder;
    struct Case {
        const char* name;
        bool existing;
        bool linked;
    };
    for (const Case c :
         {Case{"old", true, false}, Case{"new", false, false}, Case{"linked", true, true}}) {
        SCOPED_TRACE(c.name);
        const std::string file = folder.File(std::string(c.name) + ".ini");
        std::string path = file;
        if (c.existing) {
            WriteBytes(file, "[System]\nCommNr=1\n");
            ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        }
        if (c.linked) {
            path = folder.File("link.ini");
            ASSERT_EQ(::symlink(file.c_str(), path.c_str()), 0);
        }
        Profile profile(path);
        EXPECT_TRUE(profile.KeepOwnerOnly());
        EXPECT_EQ(ModeOf(file), c.existing ? 0600u : 07777u);

        ASSERT_TRUE(profile.WriteProfileString("Web", "Token", "0123456789abcdef"));
        EXPECT_EQ(ModeOf(file), 0600u);
        // Someone widened it by hand: the next write tightens it again.
        ASSERT_EQ(::chmod(file.c_str(), 0664), 0);
        {
            Profile::Batch batch(profile);
            profile.WriteProfileInt("Web", "Enabled", 1);
        }
        EXPECT_EQ(ModeOf(file), 0600u);
        EXPECT_EQ(profile.GetProfileString("Web", "Token", ""), "0123456789abcdef");
    }
}

}  // namespace
