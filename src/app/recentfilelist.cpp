// SPDX-License-Identifier: GPL-3.0-or-later
#include "recentfilelist.h"

#include <algorithm>

#include "profile.h"

namespace {
constexpr const char* Section = "Recent File List";

std::string Key(int i) { return "File" + std::to_string(i + 1); }
}  // namespace

void CRecentFileList::Load(const Profile& profile) {
    for (int i = 0; i < Size; ++i) files_[i] = profile.GetProfileString(Section, Key(i), "");
}

void CRecentFileList::Add(const std::string& path) {
    auto found = std::find(files_.begin(), files_.end(), path);
    if (found == files_.end()) found = files_.end() - 1;
    std::rotate(files_.begin(), found, found + 1);
    files_.front() = path;
}

void CRecentFileList::Remove(const std::string& path) {
    const auto found = std::find(files_.begin(), files_.end(), path);
    if (found == files_.end()) return;
    std::rotate(found, found + 1, files_.end());
    files_.back().clear();
}

void CRecentFileList::Save(Profile& profile) const {
    const bool any =
        std::any_of(files_.begin(), files_.end(), [](const std::string& f) { return !f.empty(); });
    // Nothing to keep and nothing kept: leave the file alone rather than rewrite it unchanged.
    if (!any && profile.GetProfileString(Section, Key(0), "").empty()) return;
    Profile::Batch batch(profile);
    profile.WriteProfileString(Section, nullptr, nullptr);
    for (int i = 0; i < Size; ++i) {
        if (!files_[i].empty())
            profile.WriteProfileString(Section, Key(i).c_str(), files_[i].c_str());
    }
}
