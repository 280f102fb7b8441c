// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilenameset.h"

#include <algorithm>

#include "profiletext.h"

ProfileNameSet::ProfileNameSet(const std::vector<std::string>& names) { Build(names); }

ProfileNameSet::ProfileNameSet(const std::vector<std::string_view>& names) { Build(names); }

template <typename Name>
void ProfileNameSet::Build(const std::vector<Name>& names) {
    size_ = names.size();
    sorted_.reserve(names.size());
    for (std::size_t n = 0; n < names.size(); ++n) {
        sorted_.push_back({FoldName(TrimBlanks(names[n])), static_cast<int>(n)});
    }
    std::sort(sorted_.begin(), sorted_.end(), [](const Entry& a, const Entry& b) {
        return a.folded != b.folded ? a.folded < b.folded : a.position < b.position;
    });
}

int ProfileNameSet::PositionOf(std::string_view folded) const {
    const auto match =
        std::lower_bound(sorted_.begin(), sorted_.end(), folded,
                         [](const Entry& entry, std::string_view name) { return entry.folded < name; });
    return match != sorted_.end() && match->folded == folded ? match->position : -1;
}
