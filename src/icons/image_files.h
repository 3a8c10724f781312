// Encoders for the image files the program writes itself: PNG (the application icon's large
// entries, the look sheets of the tests) and ICO (the application icon files).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "main/rgba_bitmap.h"

namespace zelmot {

// A straight-alpha RGBA PNG (8 bits per channel). Same bytes for the same pixels.
std::vector<uint8_t> encode_png(const RgbaBitmap& image);

// An ICO file with one entry per image (each square, 1..256 pixels). Entries of at least
// `png_from` pixels are stored as PNG, smaller ones as 32-bit bitmaps with an AND mask.
std::vector<uint8_t> encode_ico(std::span<const RgbaBitmap> images, int png_from = 256);

}  // namespace zelmot
