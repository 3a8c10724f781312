// The editor's image in the clipboard's device-independent bitmap form: a BITMAPINFOHEADER
// of 32 bits per pixel, then the rows bottom-up, each pixel blue, green, red, alpha.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/rgba_bitmap.h"

namespace zelmot {

inline constexpr uint32_t kDibHeaderSize = 40;

// The bytes the bitmap takes; an error for an empty image or one too large for the
// header's 32-bit size field.
std::expected<size_t, std::string> clipboard_dib_size(const RgbaBitmap& image);
// Writes the bitmap into `out`, which holds clipboard_dib_size bytes.
void write_clipboard_dib(const RgbaBitmap& image, std::span<uint8_t> out);
// The same into a new buffer.
std::expected<std::vector<uint8_t>, std::string> make_clipboard_dib(const RgbaBitmap& image);

}  // namespace zelmot
