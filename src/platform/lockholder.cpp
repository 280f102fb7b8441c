// SPDX-License-Identifier: GPL-3.0-or-later
#include "lockholder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

pid_t LockHolderIn(std::string_view locks, unsigned major, unsigned minor, unsigned long inode) {
    // "1: FLOCK  ADVISORY  WRITE 4711 00:1a:5 0 EOF"; a waiter has "->" after the number and
    // holds nothing. Device numbers are hexadecimal, the inode decimal.
    char wanted[64];
    std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", major, minor, inode);
    std::istringstream lines{std::string(locks)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file;
        long pid = 0;
        if (!(fields >> number >> kind) || kind == "->") continue;
        if (!(fields >> mode >> access >> pid >> file)) continue;
        if (file == wanted && pid > 0) return static_cast<pid_t>(pid);
    }
    return 0;
}

pid_t LockHolderOf(const std::string& path) {
    struct stat file {};
    if (::stat(path.c_str(), &file) != 0) return 0;
    std::ifstream in("/proc/locks");
    if (!in) return 0;
    const std::string locks((std::istreambuf_iterator<char>(in)), {});
    return LockHolderIn(locks, major(file.st_dev), minor(file.st_dev),
                        static_cast<unsigned long>(file.st_ino));
}
