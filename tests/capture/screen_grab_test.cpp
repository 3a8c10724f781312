#include <gtest/gtest.h>

#include "capture/screen_grab.h"

namespace zelmot {
namespace {

TEST(ScreenGrab, StretchedSourceScalesDistancesFromTheEdge) {
    // A source twice as wide as the surface halves the distances from its left edge.
    const ScreenRect source{-1920, 0, 3840, 1080};
    EXPECT_EQ(map_to_surface(source, 1920, 1080, -1920 + 100, 40), (Point{50, 40}));
    EXPECT_EQ(map_to_surface(source, 1920, 1080, -1920 + 101, 40), (Point{50, 40}));
    EXPECT_EQ(map_to_surface({10, 20, 100, 100}, 100, 100, 15, 25), (Point{5, 5}));
}

TEST(ScreenGrab, DpiScaleFallsBackToOne) {
    EXPECT_FLOAT_EQ(dpi_scale_from(true, 144), 1.5f);
    EXPECT_FLOAT_EQ(dpi_scale_from(true, 96), 1.0f);
    EXPECT_FLOAT_EQ(dpi_scale_from(true, 0), 1.0f);
    EXPECT_FLOAT_EQ(dpi_scale_from(false, 144), 1.0f);
}

}  // namespace
}  // namespace zelmot
