// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

// The process that holds a lock on a file, as the kernel lists it in /proc/locks.

// The pid of the first granted lock on the file with this device and inode in a text in the
// format of /proc/locks; 0 when none is listed.
pid_t LockHolderIn(std::string_view locks, unsigned major, unsigned minor, unsigned long inode);

// The holder of a lock on path, 0 when the system does not tell.
pid_t LockHolderOf(const std::string& path);
