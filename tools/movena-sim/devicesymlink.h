// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A fixed name for a device whose own name changes from run to run (/dev/pts/N), so the
// desk's profile can name it once. Removed again by its owner, but only while it still points
// where this simulator set it: another simulator may have taken the name over meanwhile.
class DeviceSymlink {
public:
    DeviceSymlink() = default;
    DeviceSymlink(const DeviceSymlink&) = delete;
    DeviceSymlink& operator=(const DeviceSymlink&) = delete;
    ~DeviceSymlink() { Remove(); }

    // Points linkPath at target, replacing an older symlink atomically. Refuses when linkPath
    // is anything but a symlink, so a user's file is never overwritten.
    bool Create(const std::string& linkPath, const std::string& target, std::string& error);
    void Remove();

private:
    std::string linkPath_;
    std::string target_;
};
