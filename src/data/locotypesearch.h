// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <cstdint>
#include <span>

#include "locoitem.h"

// Finds the loco an operator means by typing in a loco list: digits name an address, anything
// else the start of a name (without regard to case). Keys typed within the interval of each
// other build one search ("1", "2": address 12); after a longer pause a key starts a new one.
// The same letter again goes on to the next name that starts with it, as in any list.
class LocoTypeSearch {
public:
    explicit LocoTypeSearch(std::int64_t intervalMs) : intervalMs_(intervalMs) {}

    // The row to show after text was typed at nowMs, with the list on row current (-1: none);
    // -1 when nothing fits, and the list stays where it is.
    int Type(const QString& text, std::int64_t nowMs, int current, std::span<const LocoItem> locos);
    void Reset() { typed_.clear(); }

    // The loco with exactly that address, else the first whose address starts with the digits.
    static int FindAddress(const QString& digits, std::span<const LocoItem> locos);
    // The first name after start (wrapping round, start itself last when inclusive is false)
    // that begins with prefix.
    static int FindName(const QString& prefix, int start, bool inclusive,
                        std::span<const LocoItem> locos);

private:
    std::int64_t intervalMs_;
    QString typed_;
    std::int64_t lastMs_ = 0;
};
