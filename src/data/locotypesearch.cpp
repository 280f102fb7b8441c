// SPDX-License-Identifier: GPL-3.0-or-later
#include "locotypesearch.h"

#include <algorithm>

namespace {

bool AllDigits(const QString& text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    });
}

}  // namespace

int LocoTypeSearch::Type(const QString& text, std::int64_t nowMs, int current,
                         std::span<const LocoItem> locos) {
    if (text.isEmpty()) {
        Reset();
        return -1;
    }
    const bool goesOn = !typed_.isEmpty() && nowMs - lastMs_ <= intervalMs_;
    typed_ = goesOn ? typed_ + text : text;
    lastMs_ = nowMs;

    if (AllDigits(typed_)) return FindAddress(typed_, locos);
    // "bbb" steps through the names starting with b; "br" looks from the shown loco on, so a
    // second letter refines the first one's find instead of moving past it.
    const bool sameKey = typed_.count(typed_.back()) == typed_.size();
    const QString prefix = sameKey ? QString(typed_.back()) : typed_;
    return FindName(prefix, current, goesOn && !sameKey, locos);
}

int LocoTypeSearch::FindAddress(const QString& digits, std::span<const LocoItem> locos) {
    int startsWith = -1;
    for (std::size_t row = 0; row < locos.size(); ++row) {
        const QString address = QString::number(locos[row].Address);
        if (address == digits) return static_cast<int>(row);
        if (startsWith < 0 && address.startsWith(digits)) startsWith = static_cast<int>(row);
    }
    return startsWith;
}

int LocoTypeSearch::FindName(const QString& prefix, int start, bool inclusive,
                             std::span<const LocoItem> locos) {
    const int count = static_cast<int>(locos.size());
    if (count == 0) return -1;
    const int first = std::clamp(inclusive ? start : start + 1, 0, count);
    for (int k = 0; k < count; ++k) {
        const int row = (first + k) % count;
        const QString name = QString::fromStdString(locos[static_cast<std::size_t>(row)].Name);
        if (name.startsWith(prefix, Qt::CaseInsensitive)) return row;
    }
    return -1;
}
