/*
 * Renders simple shapes onto small canvases and checks the pixels against geometry: summed opacity
 * against area, single pixels at edges, colours along a gradient. All canvases are made with 1.0,
 * and one unit of shape coordinates is then one pixel.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "icons/vector_raster.h"

namespace zelmot::vec {
namespace {

double total_alpha(const Canvas& canvas) {
    RgbaBitmap glyph = canvas.to_white_glyph();
    double sum = 0;
    // Starting at 3 and stepping by 4 reads just the alpha bytes; a fully covered pixel counts as
    // 1, so the sum is an area in pixels.
    for (size_t i = 3; i < glyph.pixels.size(); i += 4) sum += glyph.pixels[i] / 255.0;
    return sum;
}

// Anti-aliased coverage integrates to the shape's area.
TEST(Canvas, CoverageAddsUpToTheArea) {
    const double pi = 3.14159265358979323846;
    // Strokes are centred on their path, so radius 20 and width 4 give radii 22 and 18; round caps
    // add one disc of radius 2, pi * 4.
    struct Case {
        const char* name;
        Shape shape;
        double area;
    } cases[] = {
        {"disc", disc({32, 32}, 20), pi * 400},
        {"ring", ring({32, 32}, 20, 4), pi * (22 * 22 - 18 * 18)},
        {"square", rounded_rect(10.25, 10.25, 50.25, 30.25, 0), 800},
        {"rounded", rounded_rect(10, 10, 50, 30, 6), 800 - (4 - pi) * 36},
        {"segment", segment({10, 32}, {50, 40}, 4), 4 * std::sqrt(40.0 * 40 + 8 * 8) + pi * 4},
        {"half ring", arc({32, 32}, 20, 0, 180, 4), pi * (22 * 22 - 18 * 18) / 2 + pi * 4},
        {"triangle", polygon(std::vector<Vec2>{{10, 50}, {32, 10}, {54, 50}}), 44 * 40 / 2.0},
        {"cut", subtract(rounded_rect(8, 8, 56, 56, 0), disc({32, 32}, 10)), 48 * 48 - pi * 100},
    };
    for (const Case& c : cases) {
        Canvas canvas(64, 64, 1.0);
        canvas.fill(c.shape, Paint::solid({1, 1, 1, 1}));
        EXPECT_NEAR(total_alpha(canvas), c.area, c.area * 0.01 + 2) << c.name;
    }
}

TEST(Canvas, EdgesAreAntiAliasedAndInteriorsSolid) {
    Canvas canvas(16, 16, 1.0);
    canvas.fill(rounded_rect(4, 4.5, 12, 12, 0), Paint::solid({1, 1, 1, 1}));
    RgbaBitmap g = canvas.to_white_glyph();
    EXPECT_EQ(g.at(8, 8), (Rgba8{255, 255, 255, 255}));
    // The edge at y = 4.5 leaves half of row 4 covered: 127.5, rounded up.
    EXPECT_EQ(g.at(8, 4).a, 128);  // half covered row
    EXPECT_EQ(g.at(8, 2).a, 0);
    EXPECT_EQ(g.at(3, 8).a, 0);    // edge on a pixel boundary stays crisp
    EXPECT_EQ(g.at(4, 8).a, 255);
}

TEST(Canvas, EraseAndGradients) {
    Canvas canvas(8, 1, 1.0);
    // The stops lie on the centres of the first and last pixels, so these get the exact end
    // colours.
    canvas.fill(rounded_rect(0, 0, 8, 1, 0), Paint::linear({0.5, 0}, {0, 0, 0, 1}, {7.5, 0}, {1, 1, 1, 1}));
    RgbaBitmap b = canvas.to_bitmap();
    EXPECT_EQ(b.at(0, 0), (Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(b.at(7, 0), (Rgba8{255, 255, 255, 255}));
    EXPECT_LT(b.at(3, 0).r, b.at(4, 0).r);
    canvas.erase(rounded_rect(0, 0, 4, 1, 0));
    b = canvas.to_bitmap();
    EXPECT_EQ(b.at(1, 0).a, 0);
    EXPECT_EQ(b.at(6, 0).a, 255);
}

}  // namespace
}  // namespace zelmot::vec
