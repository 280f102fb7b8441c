// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <algorithm>
#include <cmath>

// How every remote throttle's speed becomes a speed of the station's range: a fraction of full
// speed is rounded to the nearest speed of the range, and any speed above 0 is at least 1, so a
// throttle that asks its loco to creep never sees it stand. The range is the desk's 14 steps,
// or 126 speeds on a station that carries them. A phone's 0..126 is the fraction V / 126.
namespace RemoteSpeed {

inline constexpr int MaxStep = 14;

// The speed of the range 0..topSpeed a fraction stands for.
inline int SpeedOfFraction(double fraction, int topSpeed) {
    if (!(fraction > 0.0)) return 0;  // 0, and anything that is not a number above it
    const int top = std::max(topSpeed, 1);
    const long speed = std::lround(std::min(fraction, 1.0) * top);
    return static_cast<int>(std::clamp<long>(speed, 1, top));
}

// The fraction a speed of the range 0..topSpeed stands for, as a remote throttle is told it.
inline double FractionOfSpeed(int speed, int topSpeed) {
    const int top = std::max(topSpeed, 1);
    return static_cast<double>(std::clamp(speed, 0, top)) / top;
}

inline int StepOfFraction(double fraction) { return SpeedOfFraction(fraction, MaxStep); }

inline double FractionOfStep(int step) { return FractionOfSpeed(step, MaxStep); }

}  // namespace RemoteSpeed
