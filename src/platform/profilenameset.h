// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Section or key names that are looked up together in a profile, trimmed, folded and sorted
// once. The roster's load and close ask for the same hundred sections and thirty keys every
// time; with the names made ready beforehand a look costs one binary search instead of folding
// and sorting them all again.
class ProfileNameSet {
public:
    explicit ProfileNameSet(const std::vector<std::string>& names);
    explicit ProfileNameSet(const std::vector<std::string_view>& names);

    // How many names were given, duplicates included.
    std::size_t Size() const { return size_; }
    // The position, in the list given, of the first name that folds to `folded`; -1 when none
    // does.
    int PositionOf(std::string_view folded) const;

private:
    template <typename Name>
    void Build(const std::vector<Name>& names);

    struct Entry {
        std::string folded;
        int position;
    };
    std::vector<Entry> sorted_;  // by folded name, then by position
    std::size_t size_ = 0;
};
