// The editor's rasteriser: spans, discs, thick segments and polygon fills in integer pixels
// of an RgbaBitmap (x right, y down). Nothing is anti-aliased: every primitive replaces whole
// pixels, alpha included, and skips pixels outside the bitmap. The shapes' points come from
// shape_geometry; integer maths only, so both builds give the same bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/geometry.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

// A disc of integer radius by the midpoint circle algorithm: half_widths()[dy] is how far
// the disc reaches left and right of its centre on the row dy away from it.
class DiscShape {
public:
    explicit DiscShape(int32_t radius);
    int32_t radius() const { return radius_; }
    int32_t half_width(int32_t dy) const { return half_[size_t(dy < 0 ? -dy : dy)]; }

private:
    int32_t radius_;
    std::vector<int32_t> half_;
};

// Something that takes horizontal pixel spans already clipped to its area.
class SpanTarget {
public:
    virtual ~SpanTarget() = default;
    virtual int32_t width() const = 0;
    virtual int32_t height() const = 0;
    virtual void fill_span(int32_t y, int32_t x0, int32_t x1) = 0;  // inclusive, inside
};

// Paints spans of one colour into a bitmap.
class BitmapSpans final : public SpanTarget {
public:
    BitmapSpans(RgbaBitmap& bitmap, Rgba8 color) : bitmap_(bitmap), color_(color) {}
    int32_t width() const override { return bitmap_.width; }
    int32_t height() const override { return bitmap_.height; }
    void fill_span(int32_t y, int32_t x0, int32_t x1) override;

private:
    RgbaBitmap& bitmap_;
    Rgba8 color_;
};

// Clipping helpers: the span or disc is cut to the target.
void fill_clipped_span(SpanTarget& target, int64_t y, int64_t x0, int64_t x1);
void fill_disc(SpanTarget& target, int32_t cx, int32_t cy, const DiscShape& disc);

// The thick-segment walk: Bresenham along the major axis, a disc at every step. The union of
// the discs is painted once per row, since it is one span per row for a single segment.
void stamp_segment(SpanTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   const DiscShape& disc);

void fill_circle(RgbaBitmap& bitmap, int32_t cx, int32_t cy, int32_t radius, Rgba8 color);
void fill_rect(RgbaBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height, Rgba8 color);
// Scan-line fill; pixels inside or on the outline are set (see the .cpp for the rule).
void fill_polygon(RgbaBitmap& bitmap, std::span<const Point> points, Rgba8 color);
// One-pixel Bresenham line.
void draw_line_segment(RgbaBitmap& bitmap, Point a, Point b, Rgba8 color);
// Three or more points filled, two a one-pixel line, fewer nothing.
void fill_polygon_or_segment(RgbaBitmap& bitmap, std::span<const Point> points, Rgba8 color);

// Discs of radius width / 2 along the segment; width 1 is a one-pixel line.
void draw_thick_segment(RgbaBitmap& bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        Rgba8 color, int32_t width);
void draw_closed_polyline(RgbaBitmap& bitmap, std::span<const Point> points, Rgba8 color,
                          int32_t width);

}  // namespace zelmot
