// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <optional>

#include "oneshottimers.h"

// Timers for tests: they only remember what is armed; the test decides when a tick happens.
class ManualOneShotTimers : public OneShotTimers {
public:
    void Arm(int id, uint32_t ms) override { armed_[id] = ms; }
    void Cancel(int id) override { armed_.erase(id); }

    bool IsArmed(int id) const { return armed_.count(id) != 0; }
    std::optional<uint32_t> Interval(int id) const {
        const auto it = armed_.find(id);
        if (it == armed_.end()) return std::nullopt;
        return it->second;
    }
    // The one armed id, or -1 when none or more than one is pending.
    int OnlyArmed() const { return armed_.size() == 1 ? armed_.begin()->first : -1; }

private:
    std::map<int, uint32_t> armed_;
};
