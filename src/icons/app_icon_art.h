// The application's mark, drawn by code: a blue rounded tile carrying the four corner marks
// of a screen selection around a bold Z. Small sizes drop the corner marks and thicken the Z
// so the mark stays readable at 16 pixels. The monochrome variant is the same mark as a
// white silhouette with the Z and corners cut out, for the notification area.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/rgba_bitmap.h"

namespace zelmot {

// The pictures of icon groups 1 and 2; every one is stored as PNG.
inline constexpr std::array<int, 7> kAppIconSizes = {16, 24, 32, 48, 64, 128, 256};
inline constexpr std::array<int, 8> kMonoIconSizes = {16, 20, 24, 32, 48, 64, 128, 256};

RgbaBitmap draw_app_icon(int size);
RgbaBitmap draw_app_icon_mono(int size);

// The contents of resources/zelmot.ico and resources/zelmot-mono.ico.
std::vector<uint8_t> app_icon_file();
std::vector<uint8_t> app_icon_mono_file();

}  // namespace zelmot
