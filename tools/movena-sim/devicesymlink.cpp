// SPDX-License-Identifier: GPL-3.0-or-later
#include "devicesymlink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

bool DeviceSymlink::Create(const std::string& linkPath, const std::string& target,
                           std::string& error) {
    Remove();
    struct stat existing {};
    if (lstat(linkPath.c_str(), &existing) == 0 && !S_ISLNK(existing.st_mode)) {
        error = linkPath + " exists and is not a symbolic link; not replacing it";
        return false;
    }
    const std::string temporary = linkPath + ".tmp-" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        error = "cannot create " + temporary + ": " + std::strerror(errno);
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        error = "cannot create " + linkPath + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    linkPath_ = linkPath;
    target_ = target;
    return true;
}

void DeviceSymlink::Remove() {
    if (linkPath_.empty()) return;
    char current[4096];
    const ssize_t length = readlink(linkPath_.c_str(), current, sizeof current);
    if (length >= 0 && target_ == std::string(current, static_cast<size_t>(length))) {
        unlink(linkPath_.c_str());
    }
    linkPath_.clear();
    target_.clear();
}
