/*
 * Checks the outlines that shapes are turned into before anything is painted: rounded polygons,
 * ellipses, rounded rectangles and the parts of arrows. The order of points and polygons is
 * checked along with their positions, since the helpers and tests pick corners by index. Arrows
 * that are measured run along the x axis, so lengths are differences in x and widths are
 * differences in y.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/shape_geometry.h"

namespace zelmot {
namespace {

TEST(FloatPolygon, RoundsAndMergesPoints) {
    // Halves round away from zero, so 2.5, -2.5 becomes 3, -3. Neighbours that round to the same
    // pixel merge, and the last point goes too because it repeats the first.
    EXPECT_EQ(round_polygon_points({{0.4f, 0.4f}, {0.0f, 0.0f}, {2.5f, -2.5f}, {2.6f, -2.6f}, {0.2f, 0.1f}}),
              (std::vector<ImagePoint>{{0, 0}, {3, -3}}));
    // What the rasteriser then draws as a line, and as nothing.
    EXPECT_EQ(round_polygon_points({{0, 0}, {0.3f, 0.2f}, {4.4f, 1.6f}}), (std::vector<ImagePoint>{{0, 0}, {4, 2}}));
    EXPECT_EQ(round_polygon_points({{1, 1}, {1.2f, 0.9f}}), (std::vector<ImagePoint>{{1, 1}}));
}

TEST(EllipsePoints, CentreHalfAxesAndClosure) {
    // The corners give a centre of 5, 3 and half axes of 5 and 3. 181 points are steps of two
    // degrees with both 0 and 360 included, so index 45 is a quarter turn and the last point
    // repeats the first.
    const std::vector<ImagePoint> p = ellipse_points({0, 0}, {10, 6});
    ASSERT_EQ(p.size(), 181u);
    EXPECT_EQ(p[0], (ImagePoint{10, 3}));
    EXPECT_EQ(p[45], (ImagePoint{5, 6}));
    EXPECT_EQ(p[90], (ImagePoint{0, 3}));
    EXPECT_EQ(p[135], (ImagePoint{5, 0}));
    EXPECT_EQ(p[180], p[0]);
    // The order in which the corners are given must not change the points or where they start.
    const std::vector<ImagePoint> flipped = ellipse_points({10, 6}, {0, 0});
    EXPECT_EQ(flipped, p);
}

TEST(RoundedRectPoints, CornersInClockwiseOrder) {
    // The third and fourth arguments are the right and bottom edges, not a size. Each corner has 7
    // points, and with radius 0 they all fall on the corner, so the count stays 28.
    const std::vector<ImagePoint> square = rounded_rect_points(2, 3, 40, 20, 0);
    ASSERT_EQ(square.size(), 28u);
    const ImagePoint corners[4] = {{40, 3}, {40, 20}, {2, 20}, {2, 3}};
    for (size_t i = 0; i < 28; ++i) EXPECT_EQ(square[i], corners[i / 7]) << i;

    const std::vector<ImagePoint> round = rounded_rect_points(0, 0, 100, 30, 7);
    ASSERT_EQ(round.size(), 28u);
    EXPECT_EQ(round[0], (ImagePoint{93, 0}));    // top edge's right end
    EXPECT_EQ(round[6], (ImagePoint{100, 7}));   // right edge's top end
    EXPECT_EQ(round[7], (ImagePoint{100, 23}));
    EXPECT_EQ(round[13], (ImagePoint{93, 30}));
    EXPECT_EQ(round[14], (ImagePoint{7, 30}));
    EXPECT_EQ(round[20], (ImagePoint{0, 23}));
    EXPECT_EQ(round[21], (ImagePoint{0, 7}));
    EXPECT_EQ(round[27], (ImagePoint{7, 0}));
}

// Needs the tip at index 0 and a horizontal arrow. For a head that points left the result is
// negative.
float head_length(const FloatPolygon& triangle) {  // tip minus base along x
    return triangle[0].x - triangle[1].x;
}
float head_width(const FloatPolygon& triangle) { return triangle[1].y - triangle[2].y; }

TEST(ArrowPolygons, LengthsWidthsAndOrder) {
    // Equal ends give no direction to point in, so there are no polygons.
    EXPECT_TRUE(arrow_polygons({7, 7}, {7, 7}, 4, ArrowStyle::Normal).empty());

    const auto tiny = arrow_polygons({0, 0}, {3, 0}, 3, ArrowStyle::Normal);
    ASSERT_EQ(tiny.size(), 2u);
    // A short arrow gets a smaller head, far below the 18 of the long one further down.
    EXPECT_FLOAT_EQ(head_length(tiny[1]), 1.95f);

    const auto normal = arrow_polygons({0, 0}, {200, 0}, 4, ArrowStyle::Normal);
    const auto wide = arrow_polygons({0, 0}, {200, 0}, 4, ArrowStyle::Wide);
    ASSERT_EQ(normal.size(), 2u);
    ASSERT_EQ(wide.size(), 2u);
    EXPECT_FLOAT_EQ(head_length(normal[1]), 18.0f);  // max(12, 10) x 1.5
    EXPECT_FLOAT_EQ(head_width(wide[1]) / head_width(normal[1]), 0.8f / 0.46666667f);
    EXPECT_FLOAT_EQ(normal[0][1].x, 200.0f - 18.0f);  // the shaft ends at the head's base

    const auto both = arrow_polygons({0, 0}, {20, 0}, 8, ArrowStyle::DoubleHeaded);
    ASSERT_EQ(both.size(), 3u);
    EXPECT_FLOAT_EQ(head_length(both[1]), 8.0f);     // 0.4 of the length
    EXPECT_FLOAT_EQ(both[2][0].x - both[2][1].x, -8.0f);  // the tail's head points back
    // Heads of 8 at both ends of a length of 20 leave the shaft from 8 to 12.
    EXPECT_FLOAT_EQ(both[0][0].x, 8.0f);
    EXPECT_FLOAT_EQ(both[0][1].x, 12.0f);

    EXPECT_EQ(arrow_polygons({0, 0}, {90, 40}, 5, ArrowStyle::Open).size(), 3u);    // shaft, two arms
    EXPECT_EQ(arrow_polygons({0, 0}, {90, 40}, 5, ArrowStyle::Hollow).size(), 4u);  // and the base bar
}

TEST(ArrowPolygons, OpenShaftStopsShortOfTheChevronsInnerPoint) {
    const auto open = arrow_polygons({0, 0}, {100, 0}, 6, ArrowStyle::Open);
    ASSERT_EQ(open.size(), 3u);
    const float g = 27.0f, h = g * 0.46666667f, t = 3.0f;
    // Here h is 12.6, so b is the smaller of 8.19 and 5.4, and k is 27 x 5.4 / 12.6, about 11.57.
    // The arm's inner point is then near 88.43 and the shaft ends near 91.32.
    const float b = std::min(0.65f * h, 1.8f * t), k = g * b / h;
    EXPECT_FLOAT_EQ(open[1][3].x, 100.0f - k);            // inner point of the left arm
    EXPECT_FLOAT_EQ(open[0][1].x, 100.0f - 0.75f * k);    // three quarters of the way
}

}  // namespace
}  // namespace zelmot
