// A fast approximation of a Gaussian blur: three box blurs on each axis, each pass a running
// sum, so the cost does not grow with sigma. Same bytes in every build (integers only, after
// the box sizes are chosen).
#pragma once

#include <array>
#include <cstdint>

#include "main/rgba_bitmap.h"

namespace zelmot {

// Widths (odd) of the three boxes whose successive blurs approach a Gaussian of `sigma`.
std::array<int32_t, 3> gaussian_box_widths(float sigma);

// Blurs every channel (alpha too) in place; pixels beyond the edges repeat the edge pixel.
// A sigma that is not positive leaves the image unchanged.
void fast_gaussian_blur(RgbaBitmap& image, float sigma);

}  // namespace zelmot
