// Index
// [SECTION] Discs, spans and the thick-segment walk
// [SECTION] Filled shapes and lines
// [SECTION] Point generators: arrows, ellipses, rounded rectangles

#include "editor/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rounding.h"
#include "base/whole_degrees.h"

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
void fill_polygon(RgbaBitmap& bitmap, std::span<const ImagePoint> points, Rgba8 color) {
    if (points.size() < 3 || bitmap.empty()) return;
    BitmapSpans spans(bitmap, color);
    int64_t min_y = points[0].y, max_y = points[0].y;
    for (const ImagePoint& p : points) min_y = std::min<int64_t>(min_y, p.y), max_y = std::max<int64_t>(max_y, p.y);
    const int64_t first = std::max<int64_t>(min_y, 0), last = std::min<int64_t>(max_y, int64_t(bitmap.height) - 1);
    std::vector<double> crossings;
    for (int64_t y = first; y <= last; ++y) {
        crossings.clear();
        for (size_t i = 0; i < points.size(); ++i) {
            ImagePoint a = points[i], b = points[(i + 1) % points.size()];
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
        const ImagePoint a = points[i], b = points[(i + 1) % points.size()];
        stamp_segment(spans, a.x, a.y, b.x, b.y, pixel);
    }
}

void draw_line_segment(RgbaBitmap& bitmap, ImagePoint a, ImagePoint b, Rgba8 color) {
    BitmapSpans spans(bitmap, color);
    stamp_segment(spans, a.x, a.y, b.x, b.y, DiscShape(0));
}

void draw_thick_segment(RgbaBitmap& bitmap, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        Rgba8 color, int32_t width) {
    BitmapSpans spans(bitmap, color);
    stamp_segment(spans, x0, y0, x1, y1, DiscShape(width / 2));
}

void draw_closed_polyline(RgbaBitmap& bitmap, std::span<const ImagePoint> points, Rgba8 color,
                          int32_t width) {
    if (points.empty()) return;
    BitmapSpans spans(bitmap, color);
    const DiscShape disc(width / 2);
    for (size_t i = 0; i < points.size(); ++i) {
        const ImagePoint a = points[i], b = points[(i + 1) % points.size()];
        stamp_segment(spans, a.x, a.y, b.x, b.y, disc);
    }
}

// [SECTION] Point generators: arrows, ellipses, rounded rectangles

namespace {

FloatPoint add(FloatPoint a, FloatPoint b) { return {a.x + b.x, a.y + b.y}; }
FloatPoint sub(FloatPoint a, FloatPoint b) { return {a.x - b.x, a.y - b.y}; }
FloatPoint mul(FloatPoint a, float k) { return {a.x * k, a.y * k}; }

// hypot of two integral floats: the sum of squares is exact in double and the double square
// root rounds to the same float as a correctly rounded float hypot.
float exact_hypot(float dx, float dy) {
    return float(std::sqrt(double(dx) * double(dx) + double(dy) * double(dy)));
}

constexpr float kDoubleHeadFraction = 0.4f;
constexpr float kHeadFraction = 0.65f;
constexpr float kWideHeadWidth = 0.8f;
constexpr float kHeadWidth = 0.46666667f;

}  // namespace

std::vector<FloatPolygon> arrow_polygons(ImagePoint tail, ImagePoint tip, int32_t line_width,
                                         ArrowStyle style) {
    std::vector<FloatPolygon> out;
    const FloatPoint a{float(tail.x), float(tail.y)}, b{float(tip.x), float(tip.y)};
    const float length = exact_hypot(a.x - b.x, a.y - b.y);
    if (!(length >= 0.5f)) return out;
    const FloatPoint u{(b.x - a.x) / length, (b.y - a.y) / length};
    const FloatPoint n{-u.y, u.x};
    const float w = float(line_width);
    const bool double_headed = style == ArrowStyle::DoubleHeaded;
    const float head_length =
        std::min(length * (double_headed ? kDoubleHeadFraction : kHeadFraction), std::max(3.0f * w, 10.0f) * 1.5f);
    const float head_half = head_length * (style == ArrowStyle::Wide ? kWideHeadWidth : kHeadWidth);
    const float shaft_half = std::min(w * 0.5f, 0.52f * head_half);
    float tip_offset = head_length;
    if (style == ArrowStyle::Open) {
        // Three quarters of the way to the chevron's inner point.
        tip_offset = std::min(0.65f * head_half, 1.8f * shaft_half) * head_length / head_half * 0.75f;
    }
    const float tail_offset = double_headed ? head_length : 0.0f;
    const FloatPoint tail2 = add(a, mul(u, tail_offset));
    const FloatPoint tip2 = sub(b, mul(u, tip_offset));
    const FloatPoint nt = mul(n, shaft_half);
    out.push_back({add(tail2, nt), add(tip2, nt), sub(tip2, nt), sub(tail2, nt)});
    const ArrowHeadParams params{n, head_length, head_half, shaft_half};
    append_arrow_head(out, b, u, params, style);
    if (double_headed) append_arrow_head(out, a, {-u.x, -u.y}, params, style);
    return out;
}

void append_arrow_head(std::vector<FloatPolygon>& out, FloatPoint tip, FloatPoint direction,
                       const ArrowHeadParams& params, ArrowStyle style) {
    const FloatPoint d = direction, n = params.normal;
    const float g = params.head_length, h = params.head_half_width, t = params.shaft_half;
    const FloatPoint base = sub(tip, mul(d, g));
    const FloatPoint w1 = add(base, mul(n, h)), w2 = sub(base, mul(n, h));
    if (style != ArrowStyle::Open && style != ArrowStyle::Hollow) {
        out.push_back({tip, w1, w2});
        return;
    }
    const float b = std::min(0.65f * h, 1.8f * t);
    const float k = g * b / h;
    const FloatPoint nb = mul(n, b), inner = sub(tip, mul(d, k));
    out.push_back({tip, w1, sub(w1, nb), inner});
    out.push_back({tip, inner, add(w2, nb), w2});
    if (style == ArrowStyle::Hollow) {
        const FloatPoint db = mul(d, b), ns = mul(n, h * b / g);
        out.push_back({w1, w2, add(add(w2, db), ns), sub(add(w1, db), ns)});
    }
}

std::vector<ImagePoint> ellipse_points(ImagePoint first, ImagePoint last) {
    const int32_t cx = int32_t((int64_t(first.x) + last.x) / 2), cy = int32_t((int64_t(first.y) + last.y) / 2);
    const float hw = float((int64_t(std::max(first.x, last.x)) - std::min(first.x, last.x)) / 2);
    const float hh = float((int64_t(std::max(first.y, last.y)) - std::min(first.y, last.y)) / 2);
    std::vector<ImagePoint> out;
    out.reserve(181);
    for (int32_t k = 0; k <= 180; ++k) {
        out.push_back({int32_t(cx + int64_t(round_to_i32(cos_degrees_float(2 * k) * hw))),
                       int32_t(cy + int64_t(round_to_i32(sin_degrees_float(2 * k) * hh)))});
    }
    return out;
}

std::vector<ImagePoint> rounded_rect_points(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                            int32_t radius) {
    const RoundCorner corners[4] = {{right - radius, top + radius, -90},
                                    {right - radius, bottom - radius, 0},
                                    {left + radius, bottom - radius, 90},
                                    {left + radius, top + radius, 180}};
    const float r = float(radius);
    std::vector<ImagePoint> out;
    out.reserve(28);
    for (const RoundCorner& c : corners) {
        for (int32_t n = 0; n <= 6; ++n) {
            const int32_t angle = c.start_degrees + 15 * n;
            out.push_back({c.cx + round_to_i32(cos_degrees_float(angle) * r), c.cy + round_to_i32(sin_degrees_float(angle) * r)});
        }
    }
    return out;
}

std::vector<ImagePoint> round_polygon_points(const FloatPolygon& polygon) {
    std::vector<ImagePoint> out;
    out.reserve(polygon.size());
    for (const FloatPoint& p : polygon) {
        const ImagePoint q{round_to_i32(p.x), round_to_i32(p.y)};
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

void fill_float_polygon(RgbaBitmap& bitmap, const FloatPolygon& polygon, Rgba8 color) {
    const std::vector<ImagePoint> points = round_polygon_points(polygon);
    if (points.size() >= 3) {
        fill_polygon(bitmap, points, color);
    } else if (points.size() == 2) {
        draw_line_segment(bitmap, points[0], points[1], color);
    }
}

}  // namespace zelmot
