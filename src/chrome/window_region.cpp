#include "chrome/window_region.h"

#include <algorithm>
#include <cmath>

#include "base/rounding.h"

namespace zelmot {

int32_t rounded_row_inset(int32_t radius, int32_t row) {
    const double r = radius;
    // Distance from the arc's centre line to the middle of the row.
    const double h = r - double(row) - 0.5;
    return std::max(truncate_to_i32(std::ceil(r - std::sqrt(r * r - h * h) - 0.5)), 0);
}

RoundedShape rounded_shape(const RoundedRect& rect) {
    const int64_t width = int64_t(rect.right) - rect.left;
    const int64_t height = int64_t(rect.bottom) - rect.top;
    const int64_t d = std::min({int64_t(rect.diameter), width, height});
    const int32_t r = int32_t(std::max<int64_t>(d / 2, 0));

    RoundedShape shape;
    shape.band = Rect::from_edges(rect.left, int32_t(rect.top + r), rect.right, int32_t(rect.bottom - r));
    if (d < 2) return shape;
    shape.rows.reserve(size_t(r) * 2);
    for (int32_t i = 0; i < r; ++i) {
        const int32_t inset = rounded_row_inset(r, i);
        const int32_t left = int32_t(std::min<int64_t>(int64_t(rect.left) + inset, INT32_MAX));
        const int32_t right = int32_t(std::max<int64_t>(int64_t(rect.right) - inset, INT32_MIN));
        const int32_t top_row = rect.top + i;
        const int32_t bottom_row = rect.bottom - 1 - i;
        shape.rows.push_back(Rect::from_edges(left, top_row, right, top_row + 1));
        shape.rows.push_back(Rect::from_edges(left, bottom_row, right, bottom_row + 1));
    }
    return shape;
}

}  // namespace zelmot
