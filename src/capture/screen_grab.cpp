#include "capture/screen_grab.h"

#include "base/rounding.h"

namespace zelmot {

Point map_to_surface(const ScreenRect& source, int32_t surface_width, int32_t surface_height, int32_t x, int32_t y) {
    const double sx = double(surface_width) * (double(x) - double(source.x())) / double(source.width());
    const double sy = double(surface_height) * (double(y) - double(source.y())) / double(source.height());
    return {truncate_to_i32(sx), truncate_to_i32(sy)};
}

float dpi_scale_from(bool query_ok, uint32_t dpi_x) {
    if (!query_ok || dpi_x == 0) return 1.0f;
    return float(dpi_x) / 96.0f;
}

}  // namespace zelmot
