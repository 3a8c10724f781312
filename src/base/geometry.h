// Points, sizes and rectangles: integer ones for pixels, float ones for GUI points and the
// editor's sub-pixel maths. Conversions between them are the named functions at the end;
// a value's frame of reference goes in its name (`frame_in_screen`, `selection_in_capture`,
// `image_in_client`), not in its type.
//
// One rectangle convention for both: an origin and a size, the left and top edges inclusive,
// the right and bottom edges exclusive, right() and bottom() derived. Rect keeps the origin and
// the size (as the virtual desktop's rectangles are given); RectF keeps its four edges, so that
// float code built from edges reads back exactly the edges it computed.
#pragma once

#include <algorithm>
#include <cstdint>

#include "base/rounding.h"

namespace zelmot {

// [SECTION] Integer pixels

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const Size&) const = default;
};

class Rect {
public:
    constexpr Rect() = default;
    constexpr Rect(int32_t x, int32_t y, int32_t width, int32_t height)
        : x_(x), y_(y), width_(width), height_(height) {}
    constexpr Rect(Point origin, Size size) : Rect(origin.x, origin.y, size.width, size.height) {}
    // A width or height beyond 32 bits saturates.
    static constexpr Rect from_edges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        return {left, top, saturate_i32(int64_t(right) - left), saturate_i32(int64_t(bottom) - top)};
    }

    constexpr int32_t x() const { return x_; }
    constexpr int32_t y() const { return y_; }
    constexpr int32_t width() const { return width_; }
    constexpr int32_t height() const { return height_; }
    // x + width and y + height, saturated at the 32-bit limits.
    constexpr int32_t right() const { return saturate_i32(int64_t(x_) + width_); }
    constexpr int32_t bottom() const { return saturate_i32(int64_t(y_) + height_); }
    constexpr Point origin() const { return {x_, y_}; }
    constexpr Size size() const { return {width_, height_}; }

    // No pixel inside: a width or height of 0 or less.
    constexpr bool empty() const { return width_ <= 0 || height_ <= 0; }
    // Left and top inclusive, right and bottom exclusive; the sums are taken in 64 bits.
    constexpr bool contains(Point p) const {
        return p.x >= x_ && p.x < int64_t(x_) + width_ && p.y >= y_ && p.y < int64_t(y_) + height_;
    }

    bool operator==(const Rect&) const = default;

private:
    int32_t x_ = 0;
    int32_t y_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

// The part two rectangles share; Rect() when they share no pixel.
Rect intersection(const Rect& a, const Rect& b);

// A rectangle of the virtual desktop, in physical pixels; x and y may be negative on a desk
// of several monitors.
using ScreenRect = Rect;

// [SECTION] Float points, sizes and rectangles

// A position or a displacement.
struct PointF {
    float x = 0;
    float y = 0;
    bool operator==(const PointF&) const = default;
};
constexpr PointF operator+(PointF a, PointF b) { return {a.x + b.x, a.y + b.y}; }
constexpr PointF operator-(PointF a, PointF b) { return {a.x - b.x, a.y - b.y}; }
constexpr PointF operator*(PointF a, float k) { return {a.x * k, a.y * k}; }

struct SizeF {
    float width = 0;
    float height = 0;
    bool operator==(const SizeF&) const = default;
};

class RectF {
public:
    constexpr RectF() = default;
    static constexpr RectF from_edges(float left, float top, float right, float bottom) {
        RectF r;
        r.left_ = left, r.top_ = top, r.right_ = right, r.bottom_ = bottom;
        return r;
    }
    // The rectangle spanned by two corners, whichever order they come in.
    static constexpr RectF spanning(PointF a, PointF b) {
        return from_edges(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    }

    constexpr float x() const { return left_; }
    constexpr float y() const { return top_; }
    constexpr float right() const { return right_; }
    constexpr float bottom() const { return bottom_; }
    constexpr float width() const { return right_ - left_; }
    constexpr float height() const { return bottom_ - top_; }
    constexpr PointF origin() const { return {left_, top_}; }

    // A GUI point on an edge counts as inside: points are not pixels.
    constexpr bool contains_with_edges(PointF p) const {
        return p.x >= left_ && p.x <= right_ && p.y >= top_ && p.y <= bottom_;
    }
    // Moves the right and bottom edges by the amounts given.
    constexpr void extend(float right_by, float bottom_by) { right_ += right_by, bottom_ += bottom_by; }

    bool operator==(const RectF&) const = default;

private:
    float left_ = 0;
    float top_ = 0;
    float right_ = 0;
    float bottom_ = 0;
};

// [SECTION] Conversions

constexpr PointF to_point_f(Point p) { return {float(p.x), float(p.y)}; }
// Each coordinate rounded half away from zero, or truncated toward zero; saturated, NaN 0.
Point to_rounded_point(PointF p);
Point to_truncated_point(PointF p);

}  // namespace zelmot
