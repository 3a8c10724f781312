// A small deterministic vector rasteriser for the program's own artwork (the icon glyphs and
// the application icon). Shapes are signed distance fields built from a few primitives and
// combined with boolean operations; a pixel's coverage comes from the distance at its centre,
// which gives box-filter-like anti-aliasing. Only IEEE basic operations and square roots are
// used (angles come from a fixed table of whole degrees), so every build gives the same bytes.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "base/rgba_bitmap.h"
#include "base/whole_degrees.h"

namespace zelmot::vec {

struct Vec2 {
    double x = 0, y = 0;
};

// The point at a whole number of degrees (base/whole_degrees: clockwise from the right).
Vec2 on_circle(Vec2 centre, double radius, int degrees);

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // design units; empty when x1 <= x0 or y1 <= y0
};

class ShapeNode;

// A shape by value (cheap to copy, immutable). Distances are in design units, negative inside.
class Shape {
public:
    Shape() = default;
    explicit Shape(std::shared_ptr<const ShapeNode> node) : node_(std::move(node)) {}
    double distance(Vec2 p) const;
    Box bounds() const;  // conservative: the shape lies inside
    bool empty() const { return !node_; }

private:
    std::shared_ptr<const ShapeNode> node_;
};

// Primitives. Strokes are centred on their path and end in half discs.
Shape segment(Vec2 a, Vec2 b, double width);
Shape polyline(std::span<const Vec2> points, double width, bool closed = false);
// The arc from `from_deg` clockwise to `to_deg` (to_deg > from_deg, at most 360 apart).
Shape arc(Vec2 centre, double radius, int from_deg, int to_deg, double width);
Shape ring(Vec2 centre, double radius, double width);
Shape disc(Vec2 centre, double radius);
Shape rounded_rect(double x0, double y0, double x1, double y1, double radius);
Shape polygon(std::span<const Vec2> points);  // filled, non-zero winding

// Combinations.
Shape unite(const Shape& a, const Shape& b);
Shape unite(std::span<const Shape> shapes);
Shape subtract(const Shape& from, const Shape& cut);
Shape intersect(const Shape& a, const Shape& b);
Shape grow(const Shape& shape, double by);           // outward by `by` (rounds corners)
Shape outline(const Shape& shape, double width);     // a stroke centred on the boundary
Shape rotate(const Shape& shape, Vec2 centre, int degrees);
Shape translate(const Shape& shape, Vec2 by);

// Straight-alpha colour with components 0..1.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;
};
Color rgb8(int r, int g, int b, double alpha = 1.0);

// A solid colour, or a linear gradient from `from` (colour c0) to `to` (colour c1),
// interpolated on straight sRGB values and clamped beyond its ends.
struct Paint {
    Color c0;
    Color c1;
    Vec2 from, to;
    bool gradient = false;
    static Paint solid(Color c) { return {c, c, {}, {}, false}; }
    static Paint linear(Vec2 from, Color c0, Vec2 to, Color c1) { return {c0, c1, from, to, true}; }
};

// Premultiplied RGBA in 0..1 over a pixel grid; `scale` pixels per design unit on both axes.
class Canvas {
public:
    Canvas(int width_px, int height_px, double scale);

    // Source-over with the shape's coverage. `feather` widens the edge ramp to that many
    // pixels (1 = a crisp anti-aliased edge; larger values for soft shadows).
    void fill(const Shape& shape, const Paint& paint, double feather = 1.0);
    // Removes the shape's coverage from what is already painted.
    void erase(const Shape& shape, double feather = 1.0);

    double scale() const { return scale_; }
    int width() const { return width_; }
    int height() const { return height_; }

    // Straight 8-bit RGBA.
    RgbaBitmap to_bitmap() const;
    // A white glyph: r = g = b = a = the painted alpha.
    RgbaBitmap to_white_glyph() const;

private:
    template <class Blend>
    void cover(const Shape& shape, double feather, Blend blend);

    int width_, height_;
    double scale_;
    std::vector<double> rgba_;  // premultiplied
};

uint8_t to_byte(double unit);  // 0..1 to 0..255, rounded half up, clamped

}  // namespace zelmot::vec
