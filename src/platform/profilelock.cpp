// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilelock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "lockholder.h"

ProfileLock::~ProfileLock() { Release(); }

std::string ProfileLock::LockPathFor(const std::string& profilePath) {
    return profilePath + ".lock";
}

ProfileLock::Result ProfileLock::Acquire(const std::string& profilePath) {
    Release();
    holder_ = 0;
    const std::string path = LockPathFor(profilePath);
    // Read access is enough for the lock, so an existing lock file in a folder that is not
    // ours to write still works.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) return Result::NotPossible;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) return Result::NotPossible;
        holder_ = LockHolderOf(path);
        return Result::HeldElsewhere;
    }
    fd_ = fd;
    return Result::Acquired;
}

void ProfileLock::Release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}
