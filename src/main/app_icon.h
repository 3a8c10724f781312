// The application icon embedded in the program as an ICO image: the window icon, the logo of
// the main and about windows and the self-test's image.
#pragma once

#include <optional>

#include "base/rgba_bitmap.h"

namespace zelmot {

// The largest picture of the embedded ICO (256 × 256) as RGBA; none when it cannot be decoded.
std::optional<RgbaBitmap> load_app_icon();

}  // namespace zelmot
