/*
 * Stateless coordinate arithmetic: points are mapped in double and then saturated, so a point far
 * outside the source still gives valid int32 coordinates.
 */
#include "capture/screen_rect.h"

#include <cmath>
#include <limits>

namespace zelmot {

bool rect_contains(const ScreenRect& rect, int32_t x, int32_t y) {
    // The 64-bit edges keep left + width from overflowing near the int32 limit.
    const int64_t left = rect.x, top = rect.y;
    return x >= left && x < left + rect.width && y >= top && y < top + rect.height;
}

int32_t saturate_to_i32(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(std::trunc(value));
}

SurfacePoint map_to_surface(const ScreenRect& source, int32_t surface_width, int32_t surface_height,
                            int32_t x, int32_t y) {
    // With source x = -100, width 200 and a surface 100 wide, x = 0 gives 100 * 100 / 200 = 50.
    const double sx = double(surface_width) * (double(x) - double(source.x)) / double(source.width);
    const double sy = double(surface_height) * (double(y) - double(source.y)) / double(source.height);
    return {saturate_to_i32(sx), saturate_to_i32(sy)};
}

float dpi_scale_from(bool query_ok, uint32_t dpi_x) {
    if (!query_ok || dpi_x == 0) return 1.0f;
    return float(dpi_x) / 96.0f;
}

}  // namespace zelmot
