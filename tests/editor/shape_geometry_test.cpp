#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "editor/shape_geometry.h"

namespace zelmot {
namespace {

constexpr Rgba8 kInk{255, 0, 0, 255};

using PixelSet = std::set<std::pair<int, int>>;

PixelSet inked(const RgbaBitmap& b) {
    PixelSet out;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x)
            if (b.at(x, y) == kInk) out.insert({x, y});
    return out;
}

// The primitives exactly as first described: a disc stamped at every step of a float walk,
// each disc drawn by the midpoint algorithm's four spans. Slow, but the plain form.
void reference_disc(RgbaBitmap& b, int cx, int cy, int r) {
    auto span = [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x)
            if (b.contains(x, y)) b.set(x, y, kInk);
    };
    if (r == 0) {
        span(cx, cx, cy);
        return;
    }
    int x = 0, y = r, p = 1 - r;
    while (x <= y) {
        span(cx - x, cx + x, cy + y);
        span(cx - y, cx + y, cy + x);
        span(cx - x, cx + x, cy - y);
        span(cx - y, cx + y, cy - x);
        x += 1;
        if (p < 0) {
            p += 2 * x + 1;
        } else {
            y -= 1;
            p += 2 * (x - y) + 1;
        }
    }
}

void reference_segment(RgbaBitmap& b, float x0, float y0, float x1, float y1, int width) {
    bool steep = std::fabs(y1 - y0) > std::fabs(x1 - x0);
    if (steep) std::swap(x0, y0), std::swap(x1, y1);
    if (x1 < x0) std::swap(x0, x1), std::swap(y0, y1);
    float error = 0.5f * (x1 - x0);
    int y = int(y0);
    for (int x = int(x0); x <= int(x1); ++x) {
        if (steep) reference_disc(b, y, x, width / 2);
        else reference_disc(b, x, y, width / 2);
        error -= std::fabs(y1 - y0);
        if (error < 0) {
            y += y0 < y1 ? 1 : -1;
            error += x1 - x0;
        }
    }
}

TEST(ThickSegment, WidthOneIsTheBresenhamLine) {
    RgbaBitmap b(8, 8);
    draw_thick_segment(b, 0, 0, 3, 1, kInk, 1);
    EXPECT_EQ(inked(b), (PixelSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
}

// The row-span painting must give exactly the pixels of stamping every disc.
TEST(ThickSegment, PaintsTheUnionOfTheSteppedDiscs) {
    struct Case {
        int x0, y0, x1, y1, width;
    } cases[] = {
        {5, 5, 5, 5, 9},       {3, 4, 40, 17, 1},    {3, 4, 40, 17, 2},   {40, 17, 3, 4, 7},
        {10, 2, 14, 45, 6},    {14, 45, 10, 2, 28},  {0, 0, 47, 47, 5},   {47, 0, 0, 47, 11},
        {-30, 20, 80, 25, 9},  {20, -60, 25, 90, 4}, {-9, -9, -2, -3, 13}, {60, 60, 90, 70, 20},
        {-100000, 3, 30, 9, 3}, {24, 24, 25, 24, 0},
    };
    for (const Case& c : cases) {
        RgbaBitmap got(48, 48), want(48, 48);
        draw_thick_segment(got, c.x0, c.y0, c.x1, c.y1, kInk, c.width);
        reference_segment(want, float(c.x0), float(c.y0), float(c.x1), float(c.y1), c.width);
        EXPECT_EQ(got, want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " w " << c.width;
    }
}

TEST(ThickSegment, ExtremeEndsAndWidthsStayInsideTheBitmap) {
    RgbaBitmap b(16, 16);
    const int32_t big = std::numeric_limits<int32_t>::max(), small = std::numeric_limits<int32_t>::min();
    draw_thick_segment(b, small, small, big, big, kInk, 3);
    draw_thick_segment(b, big, 0, big, 5, kInk, 1000);
    draw_thick_segment(b, 3, 3, 3, 3, kInk, -7);  // a negative width is one pixel
    EXPECT_FALSE(inked(b).empty());
}

TEST(FilledCircle, FollowsTheMidpointSpans) {
    struct Case {
        int r;
        size_t pixels;
    } cases[] = {{0, 1}, {1, 5}, {2, 21}, {3, 0}, {7, 0}, {15, 0}, {40, 0}};
    for (const Case& c : cases) {
        RgbaBitmap got(101, 101), want(101, 101);
        fill_circle(got, 50, 50, c.r, kInk);
        reference_disc(want, 50, 50, c.r);
        EXPECT_EQ(got, want) << c.r;
        if (c.pixels) {
            EXPECT_EQ(inked(got).size(), c.pixels) << c.r;
        }
    }
    RgbaBitmap edge(10, 10), want(10, 10);
    fill_circle(edge, -2, 9, 4, kInk);
    reference_disc(want, -2, 9, 4);
    EXPECT_EQ(edge, want);
}

TEST(FilledRectangle, IsCutToTheBitmap) {
    RgbaBitmap b(6, 5);
    fill_rect(b, -2, 3, 4, 10, kInk);
    EXPECT_EQ(inked(b), (PixelSet{{0, 3}, {1, 3}, {0, 4}, {1, 4}}));
    fill_rect(b, 2, 0, 0, 3, kInk);
    EXPECT_EQ(inked(b).size(), 4u);
}

TEST(FilledPolygon, SetsPixelsInsideAndOnTheOutline) {
    struct Case {
        const char* name;
        std::vector<ImagePoint> points;
        bool (*inside)(int x, int y);
    } cases[] = {
        {"box", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, [](int x, int y) { return x >= 1 && x <= 4 && y >= 1 && y <= 3; }},
        {"triangle", {{0, 0}, {6, 0}, {0, 6}}, [](int x, int y) { return x >= 0 && y >= 0 && x + y <= 6; }},
        {"diamond", {{5, 0}, {10, 5}, {5, 10}, {0, 5}},
         [](int x, int y) { return std::abs(x - 5) + std::abs(y - 5) <= 5; }},
        {"clipped", {{-4, -4}, {3, -4}, {3, 3}, {-4, 3}}, [](int x, int y) { return x <= 3 && y <= 3; }},
    };
    for (const Case& c : cases) {
        RgbaBitmap b(12, 12);
        fill_polygon(b, c.points, kInk);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) EXPECT_EQ(b.at(x, y) == kInk, c.inside(x, y)) << c.name << " " << x << "," << y;
    }
}

TEST(FloatPolygon, RoundsMergesAndFallsBackToALineOrNothing) {
    EXPECT_EQ(round_polygon_points({{0.4f, 0.4f}, {0.0f, 0.0f}, {2.5f, -2.5f}, {2.6f, -2.6f}, {0.2f, 0.1f}}),
              (std::vector<ImagePoint>{{0, 0}, {3, -3}}));
    RgbaBitmap line(6, 3);
    fill_float_polygon(line, {{0, 0}, {0.3f, 0.2f}, {4.4f, 1.6f}}, kInk);
    RgbaBitmap want(6, 3);
    draw_thick_segment(want, 0, 0, 4, 2, kInk, 1);
    EXPECT_EQ(line, want);
    RgbaBitmap dot(6, 3);
    fill_float_polygon(dot, {{1, 1}, {1.2f, 0.9f}}, kInk);
    EXPECT_TRUE(inked(dot).empty());
}

TEST(EllipsePoints, CentreHalfAxesAndClosure) {
    const std::vector<ImagePoint> p = ellipse_points({0, 0}, {10, 6});
    ASSERT_EQ(p.size(), 181u);
    EXPECT_EQ(p[0], (ImagePoint{10, 3}));
    EXPECT_EQ(p[45], (ImagePoint{5, 6}));
    EXPECT_EQ(p[90], (ImagePoint{0, 3}));
    EXPECT_EQ(p[135], (ImagePoint{5, 0}));
    EXPECT_EQ(p[180], p[0]);
    const std::vector<ImagePoint> flipped = ellipse_points({10, 6}, {0, 0});
    EXPECT_EQ(flipped, p);
}

TEST(RoundedRectPoints, CornersInClockwiseOrder) {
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

float head_length(const FloatPolygon& triangle) {  // tip minus base along x
    return triangle[0].x - triangle[1].x;
}
float head_width(const FloatPolygon& triangle) { return triangle[1].y - triangle[2].y; }

TEST(ArrowPolygons, LengthsWidthsAndOrder) {
    EXPECT_TRUE(arrow_polygons({7, 7}, {7, 7}, 4, ArrowStyle::Normal).empty());

    const auto tiny = arrow_polygons({0, 0}, {3, 0}, 3, ArrowStyle::Normal);
    ASSERT_EQ(tiny.size(), 2u);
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
    EXPECT_FLOAT_EQ(both[0][0].x, 8.0f);
    EXPECT_FLOAT_EQ(both[0][1].x, 12.0f);

    EXPECT_EQ(arrow_polygons({0, 0}, {90, 40}, 5, ArrowStyle::Open).size(), 3u);    // shaft, two arms
    EXPECT_EQ(arrow_polygons({0, 0}, {90, 40}, 5, ArrowStyle::Hollow).size(), 4u);  // and the base bar
}

TEST(ArrowPolygons, OpenShaftStopsShortOfTheChevronsInnerPoint) {
    const auto open = arrow_polygons({0, 0}, {100, 0}, 6, ArrowStyle::Open);
    ASSERT_EQ(open.size(), 3u);
    const float g = 27.0f, h = g * 0.46666667f, t = 3.0f;
    const float b = std::min(0.65f * h, 1.8f * t), k = g * b / h;
    EXPECT_FLOAT_EQ(open[1][3].x, 100.0f - k);            // inner point of the left arm
    EXPECT_FLOAT_EQ(open[0][1].x, 100.0f - 0.75f * k);    // three quarters of the way
}

}  // namespace
}  // namespace zelmot
