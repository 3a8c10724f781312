// The program's icons: 36 white glyphs of 64 × 64 pixels on transparency, drawn once from
// their vector descriptions on first use and shared read-only by every thread.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zelmot {

inline constexpr int kIconSide = 64;
inline constexpr size_t kIconBytes = size_t(kIconSide) * kIconSide * 4;

// One icon: its id and 64 × 64 straight RGBA pixels with r = g = b = a (a white glyph).
struct IconAsset {
    std::string_view id;
    std::span<const uint8_t, kIconBytes> pixels;

    uint8_t alpha(int x, int y) const { return pixels[(size_t(y) * kIconSide + size_t(x)) * 4 + 3]; }
};

// All icons, in a fixed order (by id).
std::span<const IconAsset> icon_set();
// The icon with this id, or null.
const IconAsset* find_icon(std::string_view id);
// The icon with this id; the id must be one of the set.
const IconAsset& icon_asset(std::string_view id);

// Largest mask side make_icon_mask produces; larger requests give an empty mask.
inline constexpr int kMaxIconMaskSide = 1024;

// Coverage (0..255) of each cell of an n × n grid over the icon, rows from the top: an exact
// area-weighted box filter of the alpha channel in integers. Empty for n < 1 or n too large.
std::vector<uint8_t> make_icon_mask(const IconAsset& icon, int n);

}  // namespace zelmot
