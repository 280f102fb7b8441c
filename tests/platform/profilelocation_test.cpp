// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilelocation.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

#include "tempfolder.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* ProfileName = "Movena.ini";

// Sets a folder's permission bits for the length of a test and gives the old ones back, so that
// the temporary folder can be removed.
class FolderMode {
public:
    FolderMode(const std::string& folder, mode_t mode) : folder_(folder) {
        struct stat status {};
        ::stat(folder.c_str(), &status);
        old_ = status.st_mode & 07777;
        ::chmod(folder.c_str(), mode);
    }
    ~FolderMode() { ::chmod(folder_.c_str(), old_); }

private:
    std::string folder_;
    mode_t old_ = 0755;
};

// Sets or unsets an environment variable for the length of a test.
class EnvironmentValue {
public:
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvironmentValue() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// The real file system and the real permission check; only the environment is given.
ProfileSurroundings RealFolders(const std::string& xdgConfigHome, const std::string& home) {
    ProfileSurroundings surroundings = ProfileSurroundings::OfThisProcess();
    surroundings.xdgConfigHome = xdgConfigHome;
    surroundings.home = home;
    return surroundings;
}

class ProfileLocationTest : public testing::Test {
protected:
    TempFolder program;
    TempFolder config;
    const std::string programFolder = program.Path() + "/";
};

TEST_F(ProfileLocationTest, AFolderThatHoldsAProfileKeepsItEvenWhenReadOnly) {
    WriteBytes(program.File(ProfileName), "[System]\n");
    FolderMode readOnly(program.Path(), 0555);
    const ProfileLocation location =
        ChooseProfileLocation(programFolder, ProfileName, RealFolders(config.Path(), "/home/x"));
    EXPECT_TRUE(location.nextToProgram);
    EXPECT_EQ(location.folder, programFolder);
    EXPECT_EQ(location.profilePath, programFolder + "Movena.ini");
    EXPECT_EQ(location.imagesFolder, programFolder + "images/");
}

TEST_F(ProfileLocationTest, AWritableFolderWithoutAProfileGetsOneThere) {
    const ProfileLocation location =
        ChooseProfileLocation(programFolder, ProfileName, RealFolders(config.Path(), "/home/x"));
    EXPECT_TRUE(location.nextToProgram);
    EXPECT_EQ(location.profilePath, programFolder + "Movena.ini");
}

// As an installed program in /usr/bin: the folder's bits forbid writing, even to root.
TEST_F(ProfileLocationTest, AReadOnlyFolderWithoutAProfileSendsItToTheConfigFolder) {
    FolderMode readOnly(program.Path(), 0555);
    const ProfileLocation location =
        ChooseProfileLocation(programFolder, ProfileName, RealFolders(config.Path(), "/home/x"));
    EXPECT_FALSE(location.nextToProgram);
    EXPECT_EQ(location.folder, config.Path() + "/movena/");
    EXPECT_EQ(location.profilePath, config.Path() + "/movena/Movena.ini");
    EXPECT_EQ(location.imagesFolder, config.Path() + "/movena/images/");
}

// Installed and run as root, the program wrote into its own bin folder: root may write there.
// Run from the folder it is installed to, it keeps its profile in the configuration folder,
// whoever runs it and whatever lies there; a copy elsewhere keeps the rule it has.
TEST_F(ProfileLocationTest, RunFromItsInstallFolderAsRootItWroteIntoItsBinFolder) {
    WriteBytes(program.File(ProfileName), "[System]\n");  // left there by an older version
    ProfileSurroundings installed = RealFolders(config.Path(), "/home/x");
    installed.installFolder = programFolder;
    for (const std::string& folder : {programFolder, program.Path()}) {
        const ProfileLocation location = ChooseProfileLocation(folder, ProfileName, installed);
        EXPECT_FALSE(location.nextToProgram) << folder;
        EXPECT_EQ(location.profilePath, config.Path() + "/movena/Movena.ini");
    }
    // Reached through a link, it is still the install folder.
    const std::string link = config.File("bin");
    fs::create_directory_symlink(program.Path(), link);
    EXPECT_FALSE(ChooseProfileLocation(link + "/", ProfileName, installed).nextToProgram);

    installed.installFolder = config.Path() + "/elsewhere/";
    EXPECT_TRUE(ChooseProfileLocation(programFolder, ProfileName, installed).nextToProgram);
}

TEST_F(ProfileLocationTest, AMissingProgramFolderCountsAsReadOnly) {
    const ProfileLocation location = ChooseProfileLocation(program.File("gone/"), ProfileName,
                                                           RealFolders(config.Path(), "/home/x"));
    EXPECT_EQ(location.profilePath, config.Path() + "/movena/Movena.ini");
}

TEST(ConfigFolder, XdgConfigHomeFirstThenTheHomeFolder) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    };
    const Case cases[] = {
        {"/tmp/cfg", "/home/x", "/tmp/cfg/movena/"},
        {"/tmp/cfg/", "/home/x", "/tmp/cfg/movena/"},
        {"", "/home/x", "/home/x/.config/movena/"},
        {"", "/home/x/", "/home/x/.config/movena/"},
        // A relative value is no configuration folder.
        {"cfg", "/home/x", "/home/x/.config/movena/"},
        {"", "", ""},
        {"", "relative", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigFolderFor(c.xdg, c.home), c.folder) << c.xdg << " | " << c.home;
    }
}

TEST(ImagesFolder, BesideTheProfileUnlessTheSettingNamesAnother) {
    const ProfileLocation location{"/home/x/.config/movena/", "/home/x/.config/movena/Movena.ini",
                                   "/home/x/.config/movena/images/", false};
    struct Case {
        const char* setting;
        const char* folder;
    };
    const Case cases[] = {
        {"", "/home/x/.config/movena/images/"},
        {"/srv/bilder", "/srv/bilder/"},
        {"/srv/bilder/", "/srv/bilder/"},
        {"loks", "/home/x/.config/movena/loks/"},
    };
    for (const Case& c : cases) EXPECT_EQ(ImagesFolderFor(location, c.setting), c.folder);
}

TEST_F(ProfileLocationTest, NoConfigFolderAndAReadOnlyProgramFolderNameNoProfile) {
    FolderMode readOnly(program.Path(), 0555);
    const ProfileLocation location =
        ChooseProfileLocation(programFolder, ProfileName, RealFolders("", ""));
    EXPECT_TRUE(location.profilePath.empty());
    EXPECT_TRUE(location.folder.empty());
}

TEST_F(ProfileLocationTest, XdgConfigHomeUnsetOrEmptyMeansDotConfigInHome) {
    FolderMode readOnly(program.Path(), 0555);
    EnvironmentValue home("HOME", config.Path().c_str());
    for (const char* xdg : {static_cast<const char*>(nullptr), ""}) {
        EnvironmentValue unset("XDG_CONFIG_HOME", xdg);
        const ProfileLocation location =
            ChooseProfileLocation(programFolder, ProfileName, ProfileSurroundings::OfThisProcess());
        EXPECT_EQ(location.profilePath, config.Path() + "/.config/movena/Movena.ini");
    }
    EnvironmentValue set("XDG_CONFIG_HOME", "/srv/cfg");
    EXPECT_EQ(
        ChooseProfileLocation(programFolder, ProfileName, ProfileSurroundings::OfThisProcess())
            .profilePath,
        "/srv/cfg/movena/Movena.ini");
}

TEST(FolderWritable, FollowsTheOwnersBits) {
    TempFolder folder;
    struct Case {
        mode_t mode;
        bool writable;
    };
    // Creating a file needs write and search permission; reading the folder does not matter.
    const Case cases[] = {{0755, true}, {0300, true}, {0555, false}, {0655, false}, {0000, false}};
    for (const Case& c : cases) {
        FolderMode mode(folder.Path(), c.mode);
        EXPECT_EQ(FolderWritableByPermissions(folder.Path()), c.writable) << std::oct << c.mode;
    }
}

TEST(FolderWritable, AFileOrNothingIsNoWritableFolder) {
    TempFolder folder;
    WriteBytes(folder.File("file"), "x");
    EXPECT_FALSE(FolderWritableByPermissions(folder.File("file")));
    EXPECT_FALSE(FolderWritableByPermissions(folder.File("missing")));
}

// Root may write anywhere, so only the bits of the class that applies can tell.
TEST(FolderWritable, AnotherUsersFolderFollowsTheOthersBits) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user needs root";
    TempFolder folder;
    const std::string theirs = folder.File("theirs");
    fs::create_directory(theirs);
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    ::chmod(theirs.c_str(), 0777);
    EXPECT_TRUE(FolderWritableByPermissions(theirs));
    ::chmod(theirs.c_str(), 0775);
    EXPECT_FALSE(FolderWritableByPermissions(theirs));
}

TEST(MakePrivateFolder, CreatesTheMissingFoldersForTheUserAlone) {
    TempFolder root;
    const std::string folder = root.Path() + "/cfg/movena/";
    ASSERT_TRUE(MakePrivateFolder(folder));
    EXPECT_TRUE(fs::is_directory(folder));
    struct stat status {};
    ::stat(folder.c_str(), &status);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_TRUE(MakePrivateFolder(folder)) << "an existing folder is fine";

    WriteBytes(root.File("file"), "x");
    EXPECT_FALSE(MakePrivateFolder(root.File("file") + "/movena/"));
}

}  // namespace
