#include "base/rounding.h"

#include <cmath>
#include <limits>

namespace zelmot {

namespace {

// `integral` has no fraction (or is NaN or infinite).
int32_t saturate(double integral) {
    if (std::isnan(integral)) return 0;
    if (integral >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (integral <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(integral);
}

}  // namespace

// trunc is exact, and so is value - trunc(value) for every finite double.
double round_half_away(double value) {
    const double whole = std::trunc(value);
    const double fraction = value - whole;
    return whole + (fraction >= 0.5 ? 1.0 : fraction <= -0.5 ? -1.0 : 0.0);
}

int32_t round_to_i32(double value) { return saturate(round_half_away(value)); }

int32_t truncate_to_i32(double value) { return saturate(std::trunc(value)); }

}  // namespace zelmot
