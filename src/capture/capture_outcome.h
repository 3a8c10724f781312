// What the region-selection thread hands back, and the signal it waits for before it
// removes its overlay.
#pragma once

#include <string>
#include <variant>

#include "capture/screen_rect.h"
#include "base/native_window.h"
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

// Sent once the editor window has been composed on screen.
struct EditorPresented {
    NativeWindow window = nullptr;
};

}  // namespace zelmot
