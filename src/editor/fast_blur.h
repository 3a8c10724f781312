// A fast approximation of a Gaussian blur: three box blurs along the rows, then three along
// the columns, each a running or prefix sum, so the cost does not grow with sigma. Every box
// rounds to the nearest value. Same bytes in every build, with any vector code and any number
// of threads (integers only, once the box sizes are chosen).
#pragma once

#include <array>
#include <cstdint>

#include "base/rgba_bitmap.h"

namespace zelmot {

// Widths (odd) of the three boxes whose successive blurs approach a Gaussian of `sigma`.
std::array<int32_t, 3> gaussian_box_widths(float sigma);

// Blurs every channel (alpha too) in place; pixels beyond the edges repeat the edge pixel.
// A sigma that is not positive leaves the image unchanged.
void fast_gaussian_blur(RgbaBitmap& image, float sigma);
// The same for the part of the image inside the rectangle, as if it were cut out, blurred on
// its own and put back. A rectangle not wholly inside the image changes nothing.
void fast_gaussian_blur_region(RgbaBitmap& image, int32_t x, int32_t y, int32_t width, int32_t height,
                               float sigma);

// The most the blur may use, for tests and benchmarks that compare its ways of reaching the
// same bytes: vector code up to `widest` (where the processor has it) and up to `threads`
// threads (0: as many as suit the region and the machine).
enum class BlurVectors { None, Sse2, Avx2 };
void set_blur_limits(BlurVectors widest, unsigned threads);

}  // namespace zelmot
