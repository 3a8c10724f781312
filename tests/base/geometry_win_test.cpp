/*
 * Checks that rectangles and points convert to the Win32 structures and back without loss.
 */
#include <gtest/gtest.h>

#include "base/geometry_win.h"

namespace zelmot {
namespace {

TEST(GeometryWin, RectAndPointCrossTheWin32BoundaryUnchanged) {
    // RECT holds four edges while Rect holds origin and size, so 10, 20, 40, 60 becomes 10, 20,
    // 30, 40.
    struct Case {
        RECT win;
        Rect rect;
    } cases[] = {
        {{0, 0, 0, 0}, {}},
        {{10, 20, 40, 60}, {10, 20, 30, 40}},
        {{-1920, -8, 0, 1072}, {-1920, -8, 1920, 1080}},
        {{5, 5, 2, 1}, {5, 5, -3, -4}},  // inverted: nothing inside, edges kept
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rect_from_win(c.win), c.rect) << c.win.left << "," << c.win.top;
        // Converting back must restore the edges, inverted ones included.
        const RECT back = to_win_rect(c.rect);
        EXPECT_TRUE(EqualRect(&back, &c.win)) << c.win.left << "," << c.win.top;
    }
    const POINT p{-3, 7};
    EXPECT_EQ(point_from_win(p), (Point{-3, 7}));
    const POINT q = to_win_point({-3, 7});
    EXPECT_TRUE(q.x == -3 && q.y == 7);
}

}  // namespace
}  // namespace zelmot
