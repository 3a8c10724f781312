/*
 * Intersects rectangles and converts float points to integer ones.
 */
#include "base/geometry.h"

#include "base/rounding.h"

namespace zelmot {

Rect intersection(const Rect& a, const Rect& b) {
    const int32_t left = std::max(a.x(), b.x()), top = std::max(a.y(), b.y());
    // Edges are summed in 64 bits: x = 2000000000 with width = 2000000000 would overflow int32_t.
    // The final difference fits, being at most the smaller width.
    const int64_t right = std::min(int64_t(a.x()) + a.width(), int64_t(b.x()) + b.width());
    const int64_t bottom = std::min(int64_t(a.y()) + a.height(), int64_t(b.y()) + b.height());
    if (left >= right || top >= bottom) return {};
    return {left, top, int32_t(right - left), int32_t(bottom - top)};
}

Point to_rounded_point(PointF p) { return {round_to_i32(p.x), round_to_i32(p.y)}; }

Point to_truncated_point(PointF p) { return {truncate_to_i32(p.x), truncate_to_i32(p.y)}; }

}  // namespace zelmot
