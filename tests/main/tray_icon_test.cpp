#include <gtest/gtest.h>

#include <limits>

#include "main/tray_icon_event.h"

namespace zelmot {
namespace {

TEST(TrayIconEvent, CoordinatesTruncateTowardZeroAndSaturate) {
    struct Case {
        double value;
        int32_t expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {0.0, 0},
        {1919.99, 1919},
        {-0.7, 0},
        {-1.5, -1},
        {2147483646.9, 2147483646},
        {2147483647.0, 2147483647},
        {1e12, 2147483647},
        {inf, 2147483647},
        {-2147483648.0, -2147483647 - 1},
        {-1e12, -2147483647 - 1},
        {-inf, -2147483647 - 1},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(tray_coordinate_to_i32(c.value), c.expected) << c.value;
}

}  // namespace
}  // namespace zelmot
