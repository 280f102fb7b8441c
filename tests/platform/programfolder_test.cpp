// SPDX-License-Identifier: GPL-3.0-or-later
#include "programfolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ProgramFolderTest, ExecutablePathNamesThisTestProgram) {
    const std::string path = ExecutablePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.front(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_EQ(std::filesystem::path(path).filename(), "platform_tests");
    EXPECT_EQ(FolderOfPath(path) + "platform_tests", path);
}

TEST(ProgramFolderTest, FolderKeepsItsLastSlash) {
    struct Case {
        const char* path;
        const char* folder;
    };
    const Case cases[] = {
        {"/home/bahn/movena", "/home/bahn/"},
        {"/movena", "/"},
        {"/home/bahn/", "/home/bahn/"},
        {"movena", ""},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderOfPath(c.path), c.folder) << c.path;
}

}  // namespace
