// Where a glyph sits in its 64 × 64 image, so that every icon fills the same toolbar box.
#pragma once

#include "icons/icon_set.h"

namespace zelmot {

struct UvRect {
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    bool operator==(const UvRect&) const = default;
};

// A square around the drawn pixels with a margin of 3 source pixels on the longer side,
// kept inside the image; the chevron always shows its fixed middle part.
UvRect icon_crop(const IconAsset& icon);

}  // namespace zelmot
