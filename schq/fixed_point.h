// Points compared exactly: coordinates in whole hundred-thousandths of a unit, the format's own
// fractions ("_FRAC"), so that points that the file makes meet compare equal, which doubles that
// went through sums and the flip of the y axis do not promise.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "schq/document.h"

namespace schq {

struct FixedPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    auto operator<=>(const FixedPoint&) const = default;
};

// Hundred-thousandths in a unit.
constexpr double kFixedUnits = 100000;

// Beyond the usable range of points nothing meets anyway; the bound keeps the rounding defined.
constexpr double kFixedBound = 1e13;

// A sheet point in fixed point; exact for every point that a usable point of the file can be,
// whose error as a double stays far below half a hundred-thousandth.
inline std::int64_t fixedOf(double v) {
    return std::isfinite(v) ? std::llround(std::clamp(v, -kFixedBound, kFixedBound) * kFixedUnits)
                            : std::int64_t{0};
}
inline FixedPoint fixedOf(Point p) { return {fixedOf(p.x), fixedOf(p.y)}; }

}  // namespace schq
