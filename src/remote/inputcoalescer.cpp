// SPDX-License-Identifier: GPL-3.0-or-later
#include "inputcoalescer.h"

bool InputCoalescer::Put(Input input) {
    if (input.effect == Effect::Speed) {
        // The newest waiting input this one must not pass: one of its loco, or a barrier.
        for (auto it = waiting_.rbegin(); it != waiting_.rend(); ++it) {
            if (it->effect != Effect::Barrier && it->loco != input.loco) continue;
            if (it->effect != Effect::Speed || it->throttle != input.throttle) break;
            if (keepReplaced_) it->replaced.push_back(std::move(it->text));
            it->text = std::move(input.text);
            ++merged_;
            return true;
        }
    }
    waiting_.push_back(std::move(input));
    return false;
}

std::optional<InputCoalescer::Input> InputCoalescer::Take() {
    if (waiting_.empty()) return std::nullopt;
    Input front = std::move(waiting_.front());
    waiting_.pop_front();
    return front;
}

std::size_t InputCoalescer::CarryOut(std::chrono::microseconds budget,
                                     const std::function<bool(Input&)>& carryOut) {
    using Clock = std::chrono::steady_clock;
    // The largest budget means no limit (a client that went: everything it sent is carried out).
    const bool unlimited = budget == std::chrono::microseconds::max();
    const Clock::time_point end = unlimited ? Clock::time_point::max() : Clock::now() + budget;
    std::size_t done = 0;
    while (auto input = Take()) {
        ++done;
        if (!carryOut(*input) || (!unlimited && Clock::now() >= end)) break;
    }
    return done;
}
