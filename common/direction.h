// The unit vector of an angle, shared by the readers that turn pins and texts: exact at the
// quarter turns, so that what is drawn along the axes stays on them.
#pragma once

#include <cmath>
#include <numbers>

#include "common/geometry.h"

namespace common {

// (cos, sin) of an angle in degrees; exactly (1, 0), (0, 1), (-1, 0) or (0, -1) at the quarter
// turns, whatever whole turns are added.
inline Point unitDirection(double degrees) {
    const double m = std::fmod(degrees, 360.0);
    const double a = m < 0 ? m + 360 : m;
    if (a == 0) return {1, 0};
    if (a == 90) return {0, 1};
    if (a == 180) return {-1, 0};
    if (a == 270) return {0, -1};
    const double t = degrees * std::numbers::pi / 180.0;
    return {std::cos(t), std::sin(t)};
}

}  // namespace common
