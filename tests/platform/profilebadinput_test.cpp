// SPDX-License-Identifier: GPL-3.0-or-later
// Broken files and failing writes: nothing readable is lost, nothing crashes, failures are told.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "profile.h"
#include "profilefile.h"
#include "tempfolder.h"

namespace {

class ProfileBadInputTest : public ::testing::Test {
protected:
    TempFolder folder_;
    std::string path_ = folder_.File("Movena.ini");
    Profile profile_{path_};
};

TEST_F(ProfileBadInputTest, GarbageLinesStayByteForByteAroundTheKeysThatCanBeRead) {
    const std::string longLine(1 << 20, 'x');
    const char kBinary[] = "\x00\x01\xFF\xFE=\x00[\x00]\x7F\x80";
    const std::string binary(kBinary, sizeof kBinary - 1);
    const std::string original =
        "orphan=before any section\n"
        "no equals sign at all\n" +
        binary + "\n" + longLine +
        "\n"
        "[System\n"
        "=value without a key\n"
        "[System]\n"
        "; CommNr=7 is only a comment\n"
        "CommNr=3\n" +
        binary + "\n" + "CommBaud=" + longLine + "\n" +
        "JoystickControlled=1\r\n"
        "[Colors]\n"
        "Speed_R=12\n" +
        std::string("\x00\x00\x00\n", 4);
    WriteBytes(path_, original);

    EXPECT_EQ(profile_.GetProfileInt("System", "CommNr", 1), 3);
    EXPECT_EQ(profile_.GetProfileInt("System", "JoystickControlled", 0), 1);
    EXPECT_EQ(profile_.GetProfileString("System", "CommBaud", ""), longLine);
    EXPECT_EQ(profile_.GetProfileInt("Colors", "Speed_R", 255), 12);
    EXPECT_EQ(profile_.GetProfileString("", "orphan", "none"), "none");

    EXPECT_TRUE(profile_.WriteProfileInt("System", "CommNr", 4));
    EXPECT_TRUE(profile_.WriteProfileInt("Colors", "Speed_G", 0));
    std::string expected = original;
    expected.replace(expected.find("CommNr=3"), 8, "CommNr=4");
    expected.insert(expected.find("Speed_R=12\n") + 11, "Speed_G=0\n");
    EXPECT_EQ(ReadBytes(path_), expected);
    EXPECT_FALSE(profile_.TakeWriteFailure());
}

TEST_F(ProfileBadInputTest, AValueOfAMegabyteIsWrittenAndReadWhole) {
    const std::string huge(1 << 20, '\xE4');  // one megabyte of "ä" in code page 1252
    WriteBytes(path_, "[LocDef_01]\r\nName=" + huge + "\r\nBitmap=b\r\n");
    const std::string name = profile_.GetProfileString("LocDef_01", "Name", "");
    EXPECT_EQ(name.size(), 2u << 20);
    EXPECT_TRUE(profile_.WriteProfileString("LocDef_01", "Bitmap", name.c_str()));
    EXPECT_EQ(profile_.GetProfileString("LocDef_01", "Bitmap", ""), name);
    EXPECT_EQ(ReadBytes(path_).size(), 2 * huge.size() + 29);
}

// Ways to make a write fail that hold even for root: a file where a folder should be, a folder
// that is not there, a folder or a FIFO where the file should be.
struct Unwritable {
    const char* name;
    void (*prepare)(const std::string& folder);
    const char* profile;  // below the folder
};

// Names the case in test output instead of dumping its bytes.
void PrintTo(const Unwritable& c, std::ostream* out) { *out << c.name; }

class ProfileUnwritableTest : public ProfileBadInputTest,
                              public ::testing::WithParamInterface<Unwritable> {};

TEST_P(ProfileUnwritableTest, WriteFailsAndSaysSoAndReadsGiveDefaults) {
    const Unwritable& c = GetParam();
    c.prepare(folder_.Path());
    Profile profile(folder_.File(c.profile));

    EXPECT_FALSE(profile.TakeWriteFailure());
    EXPECT_FALSE(profile.WriteProfileInt("System", "CommNr", 2));
    EXPECT_TRUE(profile.TakeWriteFailure());
    EXPECT_FALSE(profile.TakeWriteFailure());
    EXPECT_EQ(profile.GetProfileInt("System", "CommNr", 1), 1);
    {
        Profile::Batch batch(profile);
        profile.WriteProfileString("LocDef_01", "Name", "x");
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_TRUE(profile.TakeWriteFailure());
    // Nothing was left behind: the folder holds what the case put there and nothing else.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u);
}

const Unwritable kUnwritables[] = {
    {"FolderIsAFile", [](const std::string& f) { WriteBytes(f + "/bin", "ELF"); },
     "bin/Movena.ini"},
    {"FolderMissing", [](const std::string& f) { WriteBytes(f + "/other", ""); },
     "gone/Movena.ini"},
    {"ProfileIsAFolder",
     [](const std::string& f) { std::filesystem::create_directory(f + "/Movena.ini"); },
     "Movena.ini"},
    {"ProfileIsAFifo",
     [](const std::string& f) { ASSERT_EQ(::mkfifo((f + "/Movena.ini").c_str(), 0644), 0); },
     "Movena.ini"},
};

INSTANTIATE_TEST_SUITE_P(Places, ProfileUnwritableTest, ::testing::ValuesIn(kUnwritables),
                         [](const auto& param) { return std::string(param.param.name); });

// The disk fills up half way through the write (a file size limit binds root too).
TEST_F(ProfileBadInputTest, AWriteThatBreaksOffLeavesTheOldFileWhole) {
    const std::string original = "[System]\nCommNr=3\n; " + std::string(200, '-') + "\n";
    WriteBytes(path_, original);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);

    const bool written = profile_.WriteProfileInt("System", "CommNr", 4);
    bool committed = true;
    {
        Profile::Batch batch(profile_);
        profile_.WriteProfileInt("System", "CommBaud", 4800);
        committed = batch.Commit();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(written);
    EXPECT_FALSE(committed);
    EXPECT_TRUE(profile_.TakeWriteFailure());
    EXPECT_EQ(ReadBytes(path_), original);
    EXPECT_EQ(profile_.GetProfileInt("System", "CommNr", 1), 3);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left behind";
}

TEST_F(ProfileBadInputTest, ReplacingKeepsPermissionsAndSymbolicLinks) {
    const std::string real = folder_.File("real.ini");
    WriteBytes(real, "[System]\nCommNr=3\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.ini", path_.c_str()), 0);

    EXPECT_TRUE(profile_.WriteProfileInt("System", "CommNr", 5));
    EXPECT_TRUE(std::filesystem::is_symlink(path_));
    EXPECT_EQ(ReadBytes(real), "[System]\nCommNr=5\n");
    struct stat info {};
    ASSERT_EQ(::stat(real.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

// A desk killed during a save left its temporary file next to the profile, for good.
TEST_F(ProfileBadInputTest, TemporaryFilesOfAKilledSaveStayedBehind) {
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ::waitpid(gone, nullptr, 0);
    const std::string prefix = path_ + ".tmp-";
    const std::string stale[] = {prefix + std::to_string(gone) + "-7",
                                 prefix + std::to_string(::getpid()) + "-0"};
    // A save under way in a running desk, names that are not ours, and the profile itself.
    const std::string kept[] = {prefix + std::to_string(::getppid()) + "-2", prefix + "x-1",
                                folder_.File("Other.ini.tmp-" + std::to_string(gone) + "-1"),
                                path_};
    for (const std::string& file : stale) WriteBytes(file, "[System]\n");
    for (const std::string& file : kept) WriteBytes(file, "[System]\n");

    RemoveStaleTemporaryFiles(path_);

    for (const std::string& file : stale) EXPECT_FALSE(std::filesystem::exists(file)) << file;
    for (const std::string& file : kept) EXPECT_TRUE(std::filesystem::exists(file)) << file;
}

TEST_F(ProfileBadInputTest, AProfileThatCannotBeReplacedIsToldBeforeAnyWrite) {
    EXPECT_TRUE(ExistingFileWritable(path_));  // missing: the first write creates it
    WriteBytes(path_, "[System]\n");
    EXPECT_TRUE(ExistingFileWritable(path_));
    const std::string folderInItsPlace = folder_.File("Folder.ini");
    std::filesystem::create_directory(folderInItsPlace);
    EXPECT_FALSE(ExistingFileWritable(folderInItsPlace));
    if (::geteuid() != 0) {
        // Root may write any file; a read-only file stops everyone else.
        ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
        EXPECT_FALSE(ExistingFileWritable(path_));
        EXPECT_FALSE(profile_.WriteProfileInt("System", "CommNr", 2));
        EXPECT_EQ(ReadBytes(path_), "[System]\n");
    }
}

}  // namespace
