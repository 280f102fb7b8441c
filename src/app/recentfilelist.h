// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <string>

class Profile;

// The last four layout files opened, kept in the profile like the framework does: read at
// start, written back at exit (the section is replaced as a whole). The "Datei" menu offers
// them, newest first.
class CRecentFileList {
public:
    static constexpr int Size = 4;

    void Load(const Profile& profile);
    void Add(const std::string& path);
    // Takes a file out; the ones after it move up.
    void Remove(const std::string& path);
    void Save(Profile& profile) const;
    const std::array<std::string, Size>& Files() const { return files_; }

private:
    std::array<std::string, Size> files_;
};
