/*
 * Checks the rectangle arithmetic with fixed numbers and no screen: half-open containment,
 * conversion of doubles to 32-bit integers, mapping of a screen point to surface pixels, and the
 * DPI scale. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "capture/screen_rect.h"

namespace zelmot {
namespace {

TEST(ScreenGeometry, ContainsIncludesLeftTopAndExcludesRightBottom) {
    // Covers x from -100 to 99 and y from 50 to 149; left + width = 100 and top + height = 150 are
    // already outside.
    const ScreenRect r{-100, 50, 200, 100};
    struct Case {
        int32_t x, y;
        bool inside;
    } cases[] = {
        {-100, 50, true}, {99, 149, true}, {100, 50, false}, {-100, 150, false}, {-101, 60, false}, {0, 49, false},
    };
    for (const auto& c : cases) EXPECT_EQ(rect_contains(r, c.x, c.y), c.inside) << c.x << "," << c.y;
}

TEST(ScreenGeometry, SaturatesTruncatesAndMapsNanToZero) {
    struct Case {
        double in;
        int32_t out;
    } cases[] = {
        {1.9, 1},
        {-1.9, -1},
        {3e10, std::numeric_limits<int32_t>::max()},
        {-3e10, std::numeric_limits<int32_t>::min()},
        {std::nan(""), 0},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
    };
    // A plain cast of NaN or an out-of-range double is undefined in C++, hence the pinned results.
    for (const auto& c : cases) EXPECT_EQ(saturate_to_i32(c.in), c.out) << c.in;
}

TEST(ScreenGeometry, StretchedSourceScalesDistancesFromTheEdge) {
    // A source twice as wide as the surface halves the distances from its left edge.
    const ScreenRect source{-1920, 0, 3840, 1080};
    EXPECT_EQ(map_to_surface(source, 1920, 1080, -1920 + 100, 40), (SurfacePoint{50, 40}));
    // 101 × 1920 / 3840 = 50.5, which is cut to 50.
    EXPECT_EQ(map_to_surface(source, 1920, 1080, -1920 + 101, 40), (SurfacePoint{50, 40}));
    EXPECT_EQ(map_to_surface({10, 20, 100, 100}, 100, 100, 15, 25), (SurfacePoint{5, 5}));
}

TEST(ScreenGeometry, DpiScaleFallsBackToOne) {
    // 144 / 96 = 1.5; a zero DPI or a false first argument gives 1 instead.
    EXPECT_FLOAT_EQ(dpi_scale_from(true, 144), 1.5f);
    EXPECT_FLOAT_EQ(dpi_scale_from(true, 96), 1.0f);
    EXPECT_FLOAT_EQ(dpi_scale_from(true, 0), 1.0f);
    EXPECT_FLOAT_EQ(dpi_scale_from(false, 144), 1.0f);
}

}  // namespace
}  // namespace zelmot
