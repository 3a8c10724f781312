// Index
// [SECTION] Discs, spans and the thick-segment walk
// [SECTION] Filled shapes and lines

#include "editor/pixel_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace zelmot {

// [SECTION] Discs, spans and the thick-segment walk

DiscShape::DiscShape(int32_t radius) : radius_(std::max(radius, 0)), half_(size_t(radius_) + 1, 0) {
    // Midpoint circle: each step fills the rows y and x away from the centre.
    int32_t x = 0, y = radius_, p = 1 - radius_;
    while (x <= y) {
        half_[size_t(y)] = std::max(half_[size_t(y)], x);
        half_[size_t(x)] = std::max(half_[size_t(x)], y);
        x += 1;
        if (p < 0) {
            p += 2 * x + 1;
        } else {
            y -= 1;
            p += 2 * (x - y) + 1;
        }
    }
}

void BitmapSpans::fill_span(int32_t y, int32_t x0, int32_t x1) {
    uint8_t* p = bitmap_.row(y) + size_t(x0) * 4;
    const uint8_t c[4] = {color_.r, color_.g, color_.b, color_.a};
    for (int32_t x = x0; x <= x1; ++x, p += 4) std::memcpy(p, c, 4);
}

void fill_clipped_span(SpanTarget& target, int64_t y, int64_t x0, int64_t x1) {
    if (y < 0 || y >= target.height()) return;
    x0 = std::max<int64_t>(x0, 0);
    x1 = std::min<int64_t>(x1, int64_t(target.width()) - 1);
    if (x0 <= x1) target.fill_span(int32_t(y), int32_t(x0), int32_t(x1));
}

void fill_disc(SpanTarget& target, int32_t cx, int32_t cy, const DiscShape& disc) {
    int64_t r = disc.radius();
    int64_t first = std::max<int64_t>(int64_t(cy) - r, 0);
    int64_t last = std::min<int64_t>(int64_t(cy) + r, int64_t(target.height()) - 1);
    for (int64_t y = first; y <= last; ++y) {
        int64_t h = disc.half_width(int32_t(y - cy));
        fill_clipped_span(target, y, int64_t(cx) - h, int64_t(cx) + h);
    }
}

namespace {

int64_t floor_div(int64_t a, int64_t b) {  // b > 0
    int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t ceil_div(int64_t a, int64_t b) { return -floor_div(-a, b); }

}  // namespace

// The walk in doubled integers: error 0.5 * dx becomes dx, which keeps every comparison of
// the float form exact. Consecutive centres are one step apart and move monotonically, so
// in each row the discs that reach it form one unbroken span; it is painted once.
void stamp_segment(SpanTarget& target, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   const DiscShape& disc) {
    // Far beyond any bitmap the ends are pulled in, which keeps the products below in range.
    constexpr int64_t kFar = int64_t(1) << 28;
    int64_t ax = std::clamp<int64_t>(x0, -kFar, kFar), ay = std::clamp<int64_t>(y0, -kFar, kFar);
    int64_t bx = std::clamp<int64_t>(x1, -kFar, kFar), by = std::clamp<int64_t>(y1, -kFar, kFar);
    const bool steep = std::llabs(by - ay) > std::llabs(bx - ax);
    if (steep) std::swap(ax, ay), std::swap(bx, by);
    if (bx < ax) std::swap(ax, bx), std::swap(ay, by);
    const int64_t dx = bx - ax, ady = std::llabs(by - ay), ystep = ay < by ? 1 : -1;
    const int64_t r = disc.radius();

    // Only centres whose disc can reach the target along the major axis.
    const int64_t major_size = steep ? target.height() : target.width();
    int64_t n_first = std::max<int64_t>(0, -r - ax);
    int64_t n_last = std::min<int64_t>(dx, major_size - 1 + r - ax);
    if (n_first > n_last) return;
    auto steps_after = [&](int64_t n) {  // how often the minor coordinate moved in n steps
        return dx == 0 ? 0 : std::max<int64_t>(0, ceil_div(2 * n * ady - dx, 2 * dx));
    };
    auto minor_after = [&](int64_t n) { return ay + ystep * steps_after(n); };

    // Rows of the image that the centres can reach.
    int64_t cy_first, cy_last;
    if (steep) {
        cy_first = ax + n_first, cy_last = ax + n_last;
    } else {
        cy_first = std::min(minor_after(n_first), minor_after(n_last));
        cy_last = std::max(minor_after(n_first), minor_after(n_last));
    }
    const int64_t row_first = std::max<int64_t>(cy_first - r, 0);
    const int64_t row_last = std::min<int64_t>(cy_last + r, int64_t(target.height()) - 1);
    if (row_first > row_last) return;
    const size_t rows = size_t(row_last - row_first + 1);
    std::vector<int64_t> lo(rows, std::numeric_limits<int64_t>::max());
    std::vector<int64_t> hi(rows, std::numeric_limits<int64_t>::min());

    int64_t y = minor_after(n_first);
    int64_t error = dx - 2 * n_first * ady + 2 * dx * steps_after(n_first);
    for (int64_t n = n_first; n <= n_last; ++n) {
        const int64_t major = ax + n;
        const int64_t cx = steep ? y : major, cy = steep ? major : y;
        const int64_t top = std::max(cy - r, row_first), bottom = std::min(cy + r, row_last);
        for (int64_t row = top; row <= bottom; ++row) {
            int64_t h = disc.half_width(int32_t(row - cy));
            size_t i = size_t(row - row_first);
            lo[i] = std::min(lo[i], cx - h);
            hi[i] = std::max(hi[i], cx + h);
        }
        error -= 2 * ady;
        if (error < 0) {
            y += ystep;
            error += 2 * dx;
        }
    }
    for (size_t i = 0; i < rows; ++i) {
        if (lo[i] <= hi[i]) fill_clipped_span(target, row_first + int64_t(i), lo[i], hi[i]);
    }
}

// [SECTION] Filled shapes and lines

void fill_circle(RgbaBitmap& bitmap, int32_t cx, int32_t cy, int32_t radius, Rgba8 color) {
    BitmapSpans spans(bitmap, color);
    fill_disc(spans, cx, cy, DiscShape(radius));
}

void fill_rect(RgbaBitmap& bitmap, int32_t x, int32_t y, int32_t width, int32_t height, Rgba8 color) {
    if (width <= 0 || height <= 0) return;
    BitmapSpans spans(bitmap, color);
    int64_t y_first = std::max<int64_t>(y, 0);
    int64_t y_last = std::min<int64_t>(int64_t(y) + height - 1, int64_t(bitmap.height) - 1);
    for (int64_t row = y_first; row <= y_last; ++row) {
        fill_clipped_span(spans, row, x, int64_t(x) + width - 1);
    }
}

// Rule: a pixel is set when its centre lies inside by the even-odd rule, an edge counting on
// the rows from its upper end up to but not including its lower end; then the outline is
// drawn as one-pixel lines, so pixels on the outline are set as well. Crossings are exact
// rationals evaluated in double, which keeps ceil and floor exact for any pixel the editor
// draws.
void fill_polygon(RgbaBitmap& bitmap, std::span<const Point> points, Rgba8 color) {
    if (points.size() < 3 || bitmap.empty()) return;
    BitmapSpans spans(bitmap, color);
    int64_t min_y = points[0].y, max_y = points[0].y;
    for (const Point& p : points) min_y = std::min<int64_t>(min_y, p.y), max_y = std::max<int64_t>(max_y, p.y);
    const int64_t first = std::max<int64_t>(min_y, 0), last = std::min<int64_t>(max_y, int64_t(bitmap.height) - 1);
    std::vector<double> crossings;
    for (int64_t y = first; y <= last; ++y) {
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            Point a = points[i], b = points[(i + 1) % points.size()];
            if (a.y == b.y) continue;
            if (b.y < a.y) std::swap(a, b);
            if (y < a.y || y >= b.y) continue;
            double dx = double(int64_t(b.x) - a.x), dy = double(int64_t(b.y) - a.y);
            crossings.push_back(double(a.x) + double(y - a.y) * dx / dy);
        }
        std::sort(crossings.begin(), crossings.end());
        for (size_t i = 0; i + 1 < crossings.size(); i += 2) {
            double left = std::ceil(crossings[i]), right = std::floor(crossings[i + 1]);
            if (left > right) continue;
            left = std::max(left, -1.0), right = std::min(right, double(bitmap.width));
            fill_clipped_span(spans, y, int64_t(left), int64_t(right));
        }
    }
    DiscShape pixel(0);
    for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        stamp_segment(spans, a.x, a.y, b.x, b.y, pixel);
    }
}

void draw_line_segment(RgbaBitmap& bitmap, Point a, Point b, Rgba8 color) {
    BitmapSpans spans(bitmap, color);
    stamp_segment(spans, a.x, a.y, b.x, b.y, DiscShape(0));
}

void draw_thick_segment(RgbaBitmap& bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        Rgba8 color, int32_t width) {
    BitmapSpans spans(bitmap, color);
    stamp_segment(spans, x0, y0, x1, y1, DiscShape(width / 2));
}

void draw_closed_polyline(RgbaBitmap& bitmap, std::span<const Point> points, Rgba8 color,
                          int32_t width) {
    if (points.empty()) return;
    BitmapSpans spans(bitmap, color);
    const DiscShape disc(width / 2);
    for (size_t i = 0; i < points.size(); ++i) {
        const Point a = points[i], b = points[(i + 1) % points.size()];
        stamp_segment(spans, a.x, a.y, b.x, b.y, disc);
    }
}

void fill_polygon_or_segment(RgbaBitmap& bitmap, std::span<const Point> points, Rgba8 color) {
    if (points.size() >= 3) {
        fill_polygon(bitmap, points, color);
    } else if (points.size() == 2) {
        draw_line_segment(bitmap, points[0], points[1], color);
    }
}

}  // namespace zelmot
