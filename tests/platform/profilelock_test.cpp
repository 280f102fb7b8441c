// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilelock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lockholder.h"
#include "tempfolder.h"

namespace {

TEST(ProfileLock, OneHolderAtATimeAndTheSecondLearnsWho) {
    TempFolder folder;
    const std::string profile = folder.File("Movena.ini");
    ProfileLock first;
    ASSERT_EQ(first.Acquire(profile), ProfileLock::Result::Acquired);
    EXPECT_EQ(ReadBytes(profile), "<missing>");  // the profile itself is not touched

    ProfileLock second;
    EXPECT_EQ(second.Acquire(profile), ProfileLock::Result::HeldElsewhere);
    EXPECT_FALSE(second.Held());
    EXPECT_EQ(second.Holder(), ::getpid());

    // Another profile is another desk.
    ProfileLock elsewhere;
    EXPECT_EQ(elsewhere.Acquire(folder.File("Other.ini")), ProfileLock::Result::Acquired);

    first.Release();
    EXPECT_EQ(second.Acquire(profile), ProfileLock::Result::Acquired);
}

// A desk that crashed, killed outright, leaves its lock file behind; the next start runs.
TEST(ProfileLock, ACrashedHolderNeverBlocksTheNextStart) {
    TempFolder folder;
    const std::string profile = folder.File("Movena.ini");
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ProfileLock lock;
        const char held = lock.Acquire(profile) == ProfileLock::Result::Acquired ? 'y' : 'n';
        (void)!::write(ready[1], &held, 1);
        ::pause();
        ::_exit(0);
    }
    char held = 0;
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ASSERT_EQ(held, 'y');
    ProfileLock meanwhile;
    EXPECT_EQ(meanwhile.Acquire(profile), ProfileLock::Result::HeldElsewhere);
    EXPECT_EQ(meanwhile.Holder(), child);

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(ReadBytes(ProfileLock::LockPathFor(profile)), "");
    ProfileLock next;
    EXPECT_EQ(next.Acquire(profile), ProfileLock::Result::Acquired);
}

TEST(ProfileLock, AFolderWithoutRoomForTheLockFileLetsTheDeskRunUnlocked) {
    ProfileLock lock;
    EXPECT_EQ(lock.Acquire("/movena-no-such-folder/Movena.ini"), ProfileLock::Result::NotPossible);
    EXPECT_FALSE(lock.Held());
}

TEST(LockHolderIn, FindsTheGrantedLockOnTheFileOnly) {
    const char* locks =
        "1: POSIX  ADVISORY  WRITE 300 08:01:77 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 4711 00:1a:5 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 4712 00:1a:5 0 EOF\n"
        "3: OFDLCK ADVISORY  READ  -1 00:1a:6 0 EOF\n";
    EXPECT_EQ(LockHolderIn(locks, 0x00, 0x1a, 5), 4711);
    EXPECT_EQ(LockHolderIn(locks, 0x08, 0x01, 77), 300);
    // An open file description lock has no process; a waiter holds nothing.
    EXPECT_EQ(LockHolderIn(locks, 0x00, 0x1a, 6), 0);
    EXPECT_EQ(LockHolderIn(locks, 0x00, 0x1a, 7), 0);
    EXPECT_EQ(LockHolderIn("", 0, 0, 1), 0);
}

TEST(LockHolderOf, TheSystemNamesThisProcess) {
    TempFolder folder;
    const std::string path = folder.File("held");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(LockHolderOf(path), 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    EXPECT_EQ(LockHolderOf(path), ::getpid());
    ::close(fd);
    EXPECT_EQ(LockHolderOf(folder.File("missing")), 0);
}

}  // namespace
