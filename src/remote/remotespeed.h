// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

// How every remote throttle's speed becomes one of the desk's 14 steps: a fraction of full
// speed is rounded to the nearest step, and any speed above 0 is at least step 1, so a throttle
// that asks its loco to creep never sees it stand. A phone's 0..126 is the fraction V / 126.
namespace RemoteSpeed {

inline constexpr int MaxStep = 14;

inline int StepOfFraction(double fraction) {
    if (!(fraction > 0.0)) return 0;  // 0, and anything that is not a number above it
    const long step = std::lround(std::min(fraction, 1.0) * MaxStep);
    return static_cast<int>(std::clamp<long>(step, 1, MaxStep));
}

// The fraction a step stands for, as a remote throttle is told it.
inline double FractionOfStep(int step) {
    return static_cast<double>(std::clamp(step, 0, MaxStep)) / MaxStep;
}

}  // namespace RemoteSpeed
