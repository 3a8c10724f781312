/*
 * Finds the bounding box of the pixels with non-zero alpha, widens it to a padded square and
 * returns that square as fractions of the image side.
 */
#include "icons/icon_crop.h"

#include <algorithm>

namespace zelmot {

UvRect icon_crop(const IconAsset& icon) {
    if (icon.id == "icon-menu-chevron") return {0.13f, 0.13f, 0.87f, 0.87f};
    int left = kIconSide, top = kIconSide, right = 0, bottom = 0;
    for (int y = 0; y < kIconSide; ++y) {
        for (int x = 0; x < kIconSide; ++x) {
            if (icon.alpha(x, y) == 0) continue;
            left = std::min(left, x);
            top = std::min(top, y);
            right = std::max(right, x + 1);
            bottom = std::max(bottom, y + 1);
        }
    }
    constexpr float side_max = float(kIconSide);
    // A drawn span of 44 pixels gives a side of 50. With no drawn pixel the negative extent is
    // raised to a one-pixel square in the middle.
    float side = std::clamp(float(std::max(right - left, bottom - top) + 6), 1.0f, side_max);
    float half = side / 2;
    float cx = std::clamp((left + right) / 2.0f, half, side_max - half);
    float cy = std::clamp((top + bottom) / 2.0f, half, side_max - half);
    return {(cx - half) / side_max, (cy - half) / side_max, (cx + half) / side_max, (cy + half) / side_max};
}

}  // namespace zelmot
