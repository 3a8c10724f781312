// The image as the recognizer is handed it: light text on a dark background turned into
// dark text on white, scaled up to twice its size within the engine's limit, and its pixels
// in blue-green-red-alpha order.
#pragma once

#include <cstdint>

#include "base/geometry.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

// 256 times the pixel's 0..255 luma: 54·R + 183·G + 19·B, 0 to 65,280.
constexpr uint32_t luma(uint8_t r, uint8_t g, uint8_t b) { return 54u * r + 183u * g + 19u * b; }

// Every 13th pixel in row order, from the first, is a sample.
inline constexpr uint32_t kDarkTestStride = 13;
inline constexpr uint32_t kDarkLuma = 66 * 256;    // below: a dark sample
inline constexpr uint32_t kBrightLuma = 185 * 256;  // from here: a bright sample

// At least 60 % of the samples are dark and at least 1 % bright. True for an image
// without pixels (whose inversion changes nothing).
bool has_dark_background(const RgbaBitmap& image);

// The grey of a pixel of luma `y` in the inverted image: white up to luma 65, black from
// 185, linear in between.
uint8_t inverted_grey(uint32_t y);

// Every pixel becomes the opaque grey of its luma.
void invert_to_dark_on_white(RgbaBitmap& image);

// The dark-background test and, when it holds, the inversion; true when inverted.
bool invert_dark_background(RgbaBitmap& image);

// The size handed to the engine whose largest side is `limit`: the larger side becomes
// twice itself or the limit, whichever is smaller, the other keeps the aspect ratio
// (nearest integer, at least 1). An image without pixels keeps its size.
Size recognition_size(int32_t width, int32_t height, uint32_t limit);

// Resizes the image to its recognition size when that differs (Catmull-Rom).
void scale_for_recognition(RgbaBitmap& image, uint32_t limit);

// Red and blue swapped in every pixel, alpha unchanged.
void swap_red_blue(RgbaBitmap& image);

}  // namespace zelmot
