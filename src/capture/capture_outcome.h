// What the region-selection thread hands back.
#pragma once

#include <string>
#include <variant>

#include "base/geometry.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

enum class CaptureMode : uint32_t {
    Screenshot = 0,  // the selected region opens in the editor
    Video = 1,       // the selected region is recorded
};

struct CaptureSelected {
    ScreenRect area;     // the selection, virtual-desktop pixels
    RgbaBitmap image;    // the whole capture area; empty for a video capture
};
struct CaptureCancelled {};
struct CaptureFailed {
    std::string text;
};
using CaptureOutcome = std::variant<CaptureSelected, CaptureCancelled, CaptureFailed>;

}  // namespace zelmot
