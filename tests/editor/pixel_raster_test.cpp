// The editor's rasteriser against the plain forms of its primitives.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <utility>

#include "editor/pixel_raster.h"

namespace zelmot {
namespace {

constexpr Rgba8 kInk{255, 0, 0, 255};

using PixelSet = std::set<std::pair<int, int>>;

// Counts exact matches only: a pixel blended with the background would not be in the set. Pairs
// are x first, then y.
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
    // Both ends are included, and each pixel is tested against the bitmap, so a disc may have its
    // centre outside.
    auto span = [&](int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x)
            if (b.contains(x, y)) b.set(x, y, kInk);
    };
    if (r == 0) {
        span(cx, cx, cy);
        return;
    }
    // p decides whether the next row pair moves inwards: while it is negative y stays, otherwise y
    // drops by one. For r = 1 the first pass paints one pixel above, one below and three in the
    // middle, then y becomes 0 and the loop ends with 5 pixels.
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
    // Walks along the longer axis: a steep line has x and y exchanged here and exchanged back when
    // the disc is stamped. The ends are then ordered so that x only grows.
    if (steep) std::swap(x0, y0), std::swap(x1, y1);
    if (x1 < x0) std::swap(x0, x1), std::swap(y0, y1);
    // The disc is stamped before the error is updated. From 0, 0 to 3, 1 the error starts at 1.5,
    // is 0.5 after x = 0 and -0.5 after x = 1, so y rises to 1 for x = 2 and 3.
    float error = 0.5f * (x1 - x0);
    int y = int(y0);
    for (int x = int(x0); x <= int(x1); ++x) {
        // The division drops the remainder: widths 2 and 3 both give radius 1, and widths 0 and 1
        // give a single pixel.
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
    // The cases cover a single point, both directions, steep lines and ends outside the bitmap.
    // The start at -100000 checks that a long way outside still arrives at the same row as the
    // full walk. With radius 10 the segment from 60, 60 reaches back only to 50, past the last
    // column 47, so both bitmaps stay blank.
    for (const Case& c : cases) {
        RgbaBitmap got(48, 48), want(48, 48);
        draw_thick_segment(got, c.x0, c.y0, c.x1, c.y1, kInk, c.width);
        reference_segment(want, float(c.x0), float(c.y0), float(c.x1), float(c.y1), c.width);
        EXPECT_EQ(got, want) << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1 << " w " << c.width;
    }
}

TEST(ThickSegment, ExtremeEndsAndWidthsStayInsideTheBitmap) {
    RgbaBitmap b(16, 16);
    // The distance between these two values does not fit in 32 bits, and neither does the larger
    // one plus a radius of 500.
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
    // A pixel count of 0 means that no count was worked out by hand; such a radius is compared
    // with the reference only.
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
    // The centre is left of the bitmap, but radius 4 still reaches column 2.
    fill_circle(edge, -2, 9, 4, kInk);
    reference_disc(want, -2, 9, 4);
    EXPECT_EQ(edge, want);
}

TEST(FilledRectangle, IsCutToTheBitmap) {
    RgbaBitmap b(6, 5);
    // The arguments are x, y, width and height. Columns -2 to 1 leave 0 and 1, and rows 3 to 12
    // leave 3 and 4.
    fill_rect(b, -2, 3, 4, 10, kInk);
    EXPECT_EQ(inked(b), (PixelSet{{0, 3}, {1, 3}, {0, 4}, {1, 4}}));
    // A width of zero paints nothing, so the count stays at 4.
    fill_rect(b, 2, 0, 0, 3, kInk);
    EXPECT_EQ(inked(b).size(), 4u);
}

TEST(FilledPolygon, SetsPixelsInsideAndOnTheOutline) {
    struct Case {
        const char* name;
        std::vector<Point> points;
        bool (*inside)(int x, int y);
    } cases[] = {
        {"box", {{1, 1}, {4, 1}, {4, 3}, {1, 3}}, [](int x, int y) { return x >= 1 && x <= 4 && y >= 1 && y <= 3; }},
        {"triangle", {{0, 0}, {6, 0}, {0, 6}}, [](int x, int y) { return x >= 0 && y >= 0 && x + y <= 6; }},
        {"diamond", {{5, 0}, {10, 5}, {5, 10}, {0, 5}},
         [](int x, int y) { return std::abs(x - 5) + std::abs(y - 5) <= 5; }},
        {"clipped", {{-4, -4}, {3, -4}, {3, 3}, {-4, 3}}, [](int x, int y) { return x <= 3 && y <= 3; }},
    };
    // Each predicate includes the outline, so the box from 1 to 4 and 1 to 3 has 12 pixels.
    // "clipped" tests no lower limit because the bitmap itself starts at 0.
    for (const Case& c : cases) {
        RgbaBitmap b(12, 12);
        fill_polygon(b, c.points, kInk);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x) EXPECT_EQ(b.at(x, y) == kInk, c.inside(x, y)) << c.name << " " << x << "," << y;
    }
}

TEST(PolygonOrSegment, TwoPointsAreALineAndOneIsNothing) {
    RgbaBitmap line(6, 3);
    const Point ends[] = {{0, 0}, {4, 2}};
    fill_polygon_or_segment(line, ends, kInk);
    RgbaBitmap want(6, 3);
    draw_thick_segment(want, 0, 0, 4, 2, kInk, 1);
    EXPECT_EQ(line, want);
    RgbaBitmap dot(6, 3);
    const Point one[] = {{1, 1}};
    // Unlike a thick segment with equal ends, which paints a pixel, a single point leaves the
    // bitmap unchanged.
    fill_polygon_or_segment(dot, one, kInk);
    EXPECT_TRUE(inked(dot).empty());
}

}  // namespace
}  // namespace zelmot
