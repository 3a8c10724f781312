/*
 * Fixes the arithmetic of the integer and float rectangles, the point conversions, the rounding
 * helpers and the sine and cosine of whole degrees. The common rule of the integer side is
 * saturation: a result beyond 32 bits becomes the nearest limit instead of wrapping, and NaN
 * becomes 0. The integer rectangle leaves out its right and bottom edges while the float one
 * includes them, so the two containment tests are not interchangeable. The trigonometry is
 * compared bit for bit where exactness is promised and within 1e-15 elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/geometry.h"
#include "base/rounding.h"
#include "base/whole_degrees.h"

namespace zelmot {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(Rect, ContainsItsLeftAndTopEdgesButNotItsRightAndBottom) {
    // The rectangle at -100, 50 of size 200 by 100 covers x from -100 to 99 and y from 50 to 149.
    // A zero or negative size contains nothing, not even its own origin.
    struct Case {
        const char* name;
        Rect rect;
        Point point;
        bool inside;
    } cases[] = {
        {"top-left pixel", {-100, 50, 200, 100}, {-100, 50}, true},
        {"bottom-right pixel", {-100, 50, 200, 100}, {99, 149}, true},
        {"right edge", {-100, 50, 200, 100}, {100, 50}, false},
        {"bottom edge", {-100, 50, 200, 100}, {-100, 150}, false},
        {"left of it", {-100, 50, 200, 100}, {-101, 60}, false},
        {"above it", {-100, 50, 200, 100}, {0, 49}, false},
        {"no width", {0, 0, 0, 10}, {0, 0}, false},
        {"negative height", {0, 0, 10, -5}, {0, -1}, false},
        // The far edge lies beyond 32 bits: the sum is taken in 64.
        {"reaching past the limit", {kMax - 10, 0, 100, 1}, {kMax, 0}, true},
        {"from the lowest value", {kMin, kMin, 1, 1}, {kMin, kMin}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.rect.contains(c.point), c.inside) << c.name;
}

TEST(Rect, EdgesSizesAndEmptiness) {
    // The edges are origin plus size even for an empty rectangle, so a width of -3 at x 5 gives a
    // right edge of 2. A sum past either limit stays at the limit, as kMin with a height of -5
    // stays kMin.
    struct Case {
        const char* name;
        Rect rect;
        int32_t right, bottom;
        bool empty;
    } cases[] = {
        {"plain", {10, 20, 30, 40}, 40, 60, false},
        {"negative origin", {-1920, -8, 1920, 1088}, 0, 1080, false},
        {"one pixel", {5, 5, 1, 1}, 6, 6, false},
        {"no width", {5, 5, 0, 1}, 5, 6, true},
        {"no height", {5, 5, 1, 0}, 6, 5, true},
        {"negative width", {5, 5, -3, 4}, 2, 9, true},
        {"default", {}, 0, 0, true},
        {"right saturates", {kMax, 0, 5, 1}, kMax, 1, false},
        {"bottom saturates", {0, kMin, 1, -5}, 1, kMin, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rect.right(), c.right) << c.name;
        EXPECT_EQ(c.rect.bottom(), c.bottom) << c.name;
        EXPECT_EQ(c.rect.empty(), c.empty) << c.name;
    }
    const Rect r{Point{3, -4}, Size{7, 8}};
    EXPECT_EQ(r, (Rect{3, -4, 7, 8}));
    EXPECT_EQ(r.origin(), (Point{3, -4}));
    EXPECT_EQ(r.size(), (Size{7, 8}));
}

TEST(Rect, FromEdgesGivesTheSizeAndSaturatesItBeyondThirtyTwoBits) {
    // From kMin to kMax the true width is 4294967295, which is cut to kMax. The right edge of such
    // a rectangle is then kMin + kMax = -1, so edges this far apart do not survive the round trip.
    struct Case {
        int32_t left, top, right, bottom;
        Rect want;
    } cases[] = {
        {10, 20, 40, 60, {10, 20, 30, 40}},
        {-30, -7, 17, 40, {-30, -7, 47, 47}},
        {5, 5, 5, 5, {5, 5, 0, 0}},
        {5, 5, 2, 1, {5, 5, -3, -4}},  // inverted edges stay inverted: nothing inside
        {kMin, 0, kMax, 1, {kMin, 0, kMax, 1}},
        {kMax, kMax, kMin, kMin, {kMax, kMax, kMin, kMin}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Rect::from_edges(c.left, c.top, c.right, c.bottom), c.want) << c.left << "," << c.top;
    }
}

TEST(RectF, KeepsItsEdgesAndContainsPointsOnThem) {
    // Edges that a sum of origin and width would not give back exactly.
    const RectF r = RectF::from_edges(0.1f, -2.5f, 1e7f + 1, 3.3f);
    // Compared exactly: the edges must be stored as given, while width and height are derived from
    // them by subtraction.
    EXPECT_EQ(r.x(), 0.1f);
    EXPECT_EQ(r.right(), 1e7f + 1);
    EXPECT_EQ(r.width(), 1e7f + 1 - 0.1f);
    EXPECT_EQ(r.height(), 3.3f + 2.5f);
    struct Case {
        PointF point;
        bool inside;
    } cases[] = {
        {{0.1f, -2.5f}, true}, {{1e7f + 1, 3.3f}, true}, {{5, 0}, true},
        {{0.09f, 0}, false},   {{5, 3.31f}, false},      {{5, -2.6f}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r.contains_with_edges(c.point), c.inside) << c.point.x << "," << c.point.y;
    // The two corners may come in any order; each axis is sorted by itself, giving x from -2 to 4
    // and y from 1 to 3.
    EXPECT_EQ(RectF::spanning({4, 1}, {-2, 3}), RectF::from_edges(-2, 1, 4, 3));
}

TEST(PointConversions, RoundOrTruncateEachCoordinate) {
    EXPECT_EQ(to_rounded_point({2.5f, -2.5f}), (Point{3, -3}));
    EXPECT_EQ(to_truncated_point({2.5f, -2.5f}), (Point{2, -2}));
    // 3e9 lies above the 32-bit range and is cut to the maximum; NaN has no nearest integer and
    // gives 0.
    EXPECT_EQ(to_rounded_point({3e9f, std::nanf("")}), (Point{kMax, 0}));
    EXPECT_EQ(to_truncated_point({-3e9f, 0.99f}), (Point{kMin, 0}));
    // A float cannot hold 2147483647, so the conversion gives the nearest one, 2147483648.
    EXPECT_EQ(to_point_f({-7, 2147483647}), (PointF{-7.0f, 2147483648.0f}));
}

TEST(Rounding, HalvesAwayFromZeroOrTowardZeroSaturatingWithNanAsZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // The values just below a half catch rounding done by adding 0.5 and taking the floor:
    // 0.49999999999999994 + 0.5 is already 1.0 in double arithmetic, but the answer must be 0.
    // Near the limit, 2147483646.9 still rounds to 2147483647 and truncates to 2147483646.
    struct Case {
        double value;
        int32_t round, truncate;
    } cases[] = {
        {0.0, 0, 0},
        {2.5, 3, 2},
        {-2.5, -3, -2},
        {2.4999, 2, 2},
        {0.5, 1, 0},
        {-0.7, -1, 0},
        {-2.7, -3, -2},
        {1919.99, 1920, 1919},
        {0.49999997f, 0, 0},           // a float just below a half
        {0.49999999999999994, 0, 0},   // the double just below a half
        {2147483520.0f, 2147483520, 2147483520},  // the largest float below 2^31
        {2147483646.9, 2147483647, 2147483646},
        {2147483647.0, kMax, kMax},
        {2147483647.5, kMax, kMax},
        {-2147483648.0, kMin, kMin},
        {-2147483648.5, kMin, kMin},
        {3e9f, kMax, kMax},
        {-3e10, kMin, kMin},
        {1e300, kMax, kMax},
        {-1e300, kMin, kMin},
        {inf, kMax, kMax},
        {-inf, kMin, kMin},
        {std::nan(""), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(round_to_i32(c.value), c.round) << c.value;
        EXPECT_EQ(truncate_to_i32(c.value), c.truncate) << c.value;
    }
    // The sum is formed in 64 bits, since adding 1 to kMax in 32 bits would overflow before the
    // function saw it.
    EXPECT_EQ(saturate_i32(int64_t(kMax) + 1), kMax);
    EXPECT_EQ(saturate_i32(int64_t(kMin) - 1), kMin);
    EXPECT_EQ(saturate_i32(-5), -5);
    EXPECT_EQ(round_half_away(-0.5), -1.0);
    // This one stays in floating point, so large values pass through uncut and NaN stays NaN,
    // unlike in round_to_i32.
    EXPECT_EQ(round_half_away(1e300), 1e300);
    EXPECT_TRUE(std::isnan(round_half_away(std::nan(""))));
}

// The float part holds what a correctly rounded cosf/sinf gives for the float radians.
TEST(WholeDegrees, FloatTableMatchesTheRoundedFunctionOfTheFloatArgument) {
    for (int d = -360; d <= 360; ++d) {
        // The product is taken in float and only then widened. Multiplying in double would give
        // slightly different radians and could change the last bit of the expected values.
        const double radians = double(float(d) * 0.017453292f);
        EXPECT_EQ(cos_degrees_float(d), float(std::cos(radians))) << d;
        EXPECT_EQ(sin_degrees_float(d), float(std::sin(radians))) << d;
    }
}

TEST(WholeDegrees, ExactAnglesAreExactAtTheirSimplePointsAndStayOnTheCircle) {
    struct Case {
        int deg;
        double sin, cos;
    } cases[] = {{0, 0, 1},   {30, 0.5, std::sqrt(3.0) / 2}, {90, 1, 0},  {150, 0.5, -std::sqrt(3.0) / 2},
                 {180, 0, -1}, {270, -1, 0},                  {-90, -1, 0}, {450, 1, 0}, {-3600, 0, 1}};
    for (const Case& c : cases) {
        EXPECT_NEAR(sin_degrees(c.deg), c.sin, 1e-15) << c.deg;
        EXPECT_NEAR(cos_degrees(c.deg), c.cos, 1e-15) << c.deg;
    }
    // Exact equality on purpose: the library sine of 30 degrees in double radians usually lands
    // just below 0.5.
    EXPECT_EQ(sin_degrees(30), 0.5);
    EXPECT_EQ(sin_degrees(150), 0.5);
    EXPECT_EQ(cos_degrees(60), 0.5);
    EXPECT_EQ(cos_degrees(90), 0.0);
    // A huge angle must be reduced as an integer first; kMax % 360 is 127.
    EXPECT_EQ(sin_degrees(kMax), sin_degrees(kMax % 360));
    // Two independent checks over the full turn: sine and cosine must lie on the unit circle, and
    // the sine must agree with the library's.
    for (int d = 0; d < 360; ++d) {
        EXPECT_NEAR(sin_degrees(d) * sin_degrees(d) + cos_degrees(d) * cos_degrees(d), 1.0, 1e-15) << d;
        EXPECT_NEAR(sin_degrees(d), std::sin(d * 3.14159265358979323846 / 180), 1e-15) << d;
    }
}

}  // namespace
}  // namespace zelmot
