#include "base/whole_degrees.h"

#include <array>
#include <cassert>
#include <cstddef>

namespace zelmot {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr float kDegreesToRadiansFloat = 0.017453292f;
constexpr int32_t kFloatTableLast = 360;

// sin and cos of x in double by reduction to [-pi/4, pi/4] and short Taylor sums: only basic
// operations, evaluated by the compiler, so the table is the same in every build. Double is
// far more exact than the float the second part of the table is rounded to.
struct SinCos {
    double s, c;
};
constexpr SinCos sin_cos(double x) {
    constexpr double half_pi_hi = 1.5707963267948966;     // nearest double to pi/2
    constexpr double half_pi_lo = 6.123233995736766e-17;  // pi/2 minus that
    double qf = x / half_pi_hi;
    long q = long(qf + 0.5);
    double r = (x - double(q) * half_pi_hi) - double(q) * half_pi_lo;
    double r2 = r * r, s = 0, c = 0, term_s = r, term_c = 1;
    for (int n = 0; n < 14; ++n) {
        s += term_s;
        c += term_c;
        term_s = -term_s * r2 / double((2 * n + 2) * (2 * n + 3));
        term_c = -term_c * r2 / double((2 * n + 1) * (2 * n + 2));
    }
    switch (q % 4) {
    case 0: return {s, c};
    case 1: return {c, -s};
    case 2: return {-s, -c};
    default: return {-c, s};
    }
}

// The exact angles need only a quarter turn (the others follow by symmetry, which keeps, say,
// sin 150° equal to sin 30°). The float angles do not: float(d) × k is rounded differently for
// each d, so that part holds a whole turn (negative angles are exact mirrors, since
// float(-d) × k is exactly -(float(d) × k)).
struct WholeDegreeTable {
    std::array<double, 91> quarter_sine{};
    std::array<float, kFloatTableLast + 1> float_sin{}, float_cos{};
};
constexpr WholeDegreeTable make_table() {
    WholeDegreeTable t;
    for (int32_t d = 0; d <= 90; ++d) t.quarter_sine[size_t(d)] = sin_cos(kPi * d / 180.0).s;
    t.quarter_sine[0] = 0.0;
    t.quarter_sine[30] = 0.5;
    t.quarter_sine[90] = 1.0;
    for (int32_t d = 0; d <= kFloatTableLast; ++d) {
        const float radians = float(d) * kDegreesToRadiansFloat;  // the float argument a caller would form
        const SinCos sc = sin_cos(double(radians));
        t.float_sin[size_t(d)] = float(sc.s);
        t.float_cos[size_t(d)] = float(sc.c);
    }
    return t;
}
constexpr WholeDegreeTable kTable = make_table();

}  // namespace

double sin_degrees(int32_t degrees) {
    int32_t d = degrees % 360;
    if (d < 0) d += 360;
    if (d <= 90) return kTable.quarter_sine[size_t(d)];
    if (d <= 180) return kTable.quarter_sine[size_t(180 - d)];
    if (d <= 270) return -kTable.quarter_sine[size_t(d - 180)];
    return -kTable.quarter_sine[size_t(360 - d)];
}

double cos_degrees(int32_t degrees) { return sin_degrees(degrees % 360 + 90); }

float sin_degrees_float(int32_t degrees) {
    assert(degrees >= -kFloatTableLast && degrees <= kFloatTableLast && "angle outside the table");
    return degrees < 0 ? -kTable.float_sin[size_t(-degrees)] : kTable.float_sin[size_t(degrees)];
}

float cos_degrees_float(int32_t degrees) {
    assert(degrees >= -kFloatTableLast && degrees <= kFloatTableLast && "angle outside the table");
    return kTable.float_cos[size_t(degrees < 0 ? -degrees : degrees)];
}

}  // namespace zelmot
