// Resizing an RgbaBitmap.
#pragma once

#include <cstdint>

#include "base/rgba_bitmap.h"

namespace zelmot {

// The image resampled to width × height (both at least 1) with a Catmull-Rom filter, each
// channel on its own values (no colour-space conversion, alpha not weighted), edges
// clamped. Throws std::bad_alloc when the memory for it cannot be had.
RgbaBitmap resize_catmull_rom(const RgbaBitmap& source, int32_t width, int32_t height);
// The same with a triangle (bilinear) filter.
RgbaBitmap resize_triangle(const RgbaBitmap& source, int32_t width, int32_t height);

}  // namespace zelmot
