#include "icons/app_icon_art.h"

#include <cmath>

#include "base/image_codecs.h"
#include "icons/vector_raster.h"

namespace zelmot {

namespace {

using vec::Shape;
using vec::Vec2;

constexpr double kDesign = 256.0;  // the artwork's own units

struct Mark {
    Shape tile;
    Shape z;
    Shape corners;  // empty at small sizes
    double scale;
};

// Centre of a horizontal or vertical stroke moved so that both of its edges fall on pixel
// boundaries when the stroke is a whole number of pixels wide.
double snap(double centre, double width, double scale) {
    double w = width * scale;
    double edge = std::floor(centre * scale - w * 0.5 + 0.5);
    return (edge + w * 0.5) / scale;
}

Mark build_mark(int size) {
    Mark m;
    m.scale = size / kDesign;
    const bool small = size <= 24;
    const double s = m.scale;

    double inset = small ? 4 : 10;
    m.tile = vec::rounded_rect(inset, inset, kDesign - inset, kDesign - inset, small ? 60 : 58);

    // Z: stroke width in pixels rounded to whole pixels at small sizes for crisp bars.
    double zw = small ? std::round(std::max(2.0, 38 * s)) / s : 26;
    double x0 = small ? 66 : 90, x1 = small ? 190 : 166;
    double y0 = small ? 70 : 94, y1 = small ? 186 : 162;
    if (size < 256) {
        y0 = snap(y0, zw, s);
        y1 = snap(y1, zw, s);
    }
    Vec2 z[4] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}};
    m.z = vec::polyline(z, zw);

    if (!small) {
        double cw = size <= 48 ? std::round(std::max(2.0, 15 * s)) / s : 15;
        double a = 54, b = kDesign - 54, arm = 34;
        a = snap(a, cw, s);
        b = kDesign - a;
        Shape parts[4] = {};
        const Vec2 corners[4][3] = {
            {{a, a + arm}, {a, a}, {a + arm, a}},
            {{b - arm, a}, {b, a}, {b, a + arm}},
            {{b, b - arm}, {b, b}, {b - arm, b}},
            {{a + arm, b}, {a, b}, {a, b - arm}},
        };
        for (int i = 0; i < 4; ++i) parts[i] = vec::polyline(corners[i], cw);
        m.corners = vec::unite(parts);
    }
    return m;
}

}  // namespace

RgbaBitmap draw_app_icon(int size) {
    Mark m = build_mark(size);
    vec::Canvas canvas(size, size, m.scale);
    const double s = m.scale;

    // Tile: a deep blue diagonal gradient, a soft light from the top, a thin bright rim.
    canvas.fill(m.tile, vec::Paint::linear({40, 16}, vec::rgb8(74, 158, 242), {216, 240}, vec::rgb8(36, 72, 168)));
    Shape top_half = vec::intersect(m.tile, vec::disc({128, -150}, 300));
    canvas.fill(top_half, vec::Paint::linear({128, 0}, vec::rgb8(255, 255, 255, 0.20), {128, 150}, vec::rgb8(255, 255, 255, 0.0)));
    if (size >= 32) {
        double rim = 1.0 / s;  // one pixel
        Shape inner_rim = vec::intersect(vec::outline(vec::grow(m.tile, -rim * 0.5), rim), m.tile);
        canvas.fill(inner_rim, vec::Paint::linear({128, 0}, vec::rgb8(255, 255, 255, 0.45), {128, 256}, vec::rgb8(255, 255, 255, 0.05)));
    }

    // A soft shadow lifts the marks off the tile.
    double lift = std::max(1.0, 4 * s) / s;
    Shape marks = m.corners.empty() ? m.z : vec::unite(m.z, m.corners);
    canvas.fill(vec::translate(marks, {0, lift}), vec::Paint::solid(vec::rgb8(8, 20, 60, 0.35)), std::max(1.0, 8 * s));
    if (!m.corners.empty()) canvas.fill(m.corners, vec::Paint::solid(vec::rgb8(214, 236, 255)));
    canvas.fill(m.z, vec::Paint::solid(vec::rgb8(255, 255, 255)));
    return canvas.to_bitmap();
}

RgbaBitmap draw_app_icon_mono(int size) {
    Mark m = build_mark(size);
    vec::Canvas canvas(size, size, m.scale);
    canvas.fill(m.tile, vec::Paint::solid(vec::rgb8(255, 255, 255)));
    canvas.erase(m.z);
    if (!m.corners.empty()) canvas.erase(m.corners);
    return canvas.to_bitmap();
}

std::vector<uint8_t> app_icon_file() {
    std::vector<RgbaBitmap> images;
    for (int n : kAppIconSizes) images.push_back(draw_app_icon(n));
    return encode_ico(images).value();
}

std::vector<uint8_t> app_icon_mono_file() {
    std::vector<RgbaBitmap> images;
    for (int n : kMonoIconSizes) images.push_back(draw_app_icon_mono(n));
    return encode_ico(images).value();
}

}  // namespace zelmot
