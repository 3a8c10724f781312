// The PNG writer: adaptive row filters and deflate in row strips on several threads, the
// strips joined into one zlib stream (each but the last ends on a full flush). Opaque
// images are written as RGB.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/rgba_bitmap.h"

namespace zelmot {

struct PngWriteOptions {
    int level = 6;           // zlib level
    int32_t strip_rows = 96;  // rows per independently deflated strip
    unsigned threads = 0;     // 0: the machine's, at most 8
};

std::expected<std::vector<uint8_t>, std::string> write_png(const RgbaBitmap& image, const PngWriteOptions& options = {});

}  // namespace zelmot
