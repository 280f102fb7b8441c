// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>

// One desk per profile: two desks on one profile would each save over the other at close.
// The lock is an exclusive lock on a file beside the profile (the profile itself is replaced
// on every write, so it cannot carry one). The system drops the lock when its holder ends in
// any way, so a desk that crashed never blocks the next start. The file stays; it holds
// nothing.
class ProfileLock {
public:
    enum class Result {
        Acquired,       // this program is the one desk on the profile
        HeldElsewhere,  // another program holds the profile
        NotPossible,    // no lock file can be had (a read-only folder): run unlocked
    };

    ProfileLock() = default;
    ~ProfileLock();
    ProfileLock(const ProfileLock&) = delete;
    ProfileLock& operator=(const ProfileLock&) = delete;

    static std::string LockPathFor(const std::string& profilePath);

    // Takes the lock for the profile at profilePath, without waiting. Held until this object
    // goes or Release.
    Result Acquire(const std::string& profilePath);
    void Release();
    bool Held() const { return fd_ >= 0; }
    // After HeldElsewhere: the process that holds the lock, 0 when the system does not tell.
    pid_t Holder() const { return holder_; }

private:
    int fd_ = -1;
    pid_t holder_ = 0;
};
