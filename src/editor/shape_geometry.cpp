#include "editor/shape_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.h"
#include "base/whole_degrees.h"

namespace zelmot {

namespace {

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
    const PointF a = to_point_f(tail), b = to_point_f(tip);
    const float length = exact_hypot(a.x - b.x, a.y - b.y);
    if (!(length >= 0.5f)) return out;
    const PointF u{(b.x - a.x) / length, (b.y - a.y) / length};
    const PointF n{-u.y, u.x};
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
    const PointF tail2 = a + u * tail_offset;
    const PointF tip2 = b - u * tip_offset;
    const PointF nt = n * shaft_half;
    out.push_back({tail2 + nt, tip2 + nt, tip2 - nt, tail2 - nt});
    const ArrowHeadParams params{n, head_length, head_half, shaft_half};
    append_arrow_head(out, b, u, params, style);
    if (double_headed) append_arrow_head(out, a, {-u.x, -u.y}, params, style);
    return out;
}

void append_arrow_head(std::vector<FloatPolygon>& out, PointF tip, PointF direction,
                       const ArrowHeadParams& params, ArrowStyle style) {
    const PointF d = direction, n = params.normal;
    const float g = params.head_length, h = params.head_half_width, t = params.shaft_half;
    const PointF base = tip - d * g;
    const PointF w1 = base + n * h, w2 = base - n * h;
    if (style != ArrowStyle::Open && style != ArrowStyle::Hollow) {
        out.push_back({tip, w1, w2});
        return;
    }
    const float b = std::min(0.65f * h, 1.8f * t);
    const float k = g * b / h;
    const PointF nb = n * b, inner = tip - d * k;
    out.push_back({tip, w1, w1 - nb, inner});
    out.push_back({tip, inner, w2 + nb, w2});
    if (style == ArrowStyle::Hollow) {
        const PointF db = d * b, ns = n * (h * b / g);
        out.push_back({w1, w2, w2 + db + ns, w1 + db - ns});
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
    for (const PointF& p : polygon) {
        const ImagePoint q = to_rounded_point(p);
        if (out.empty() || !(out.back() == q)) out.push_back(q);
    }
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

}  // namespace zelmot
