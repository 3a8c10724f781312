// What the drag outline draws and when it repaints, apart from the window that shows it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/geometry.h"

namespace zelmot {

// Red 240, green 40, blue 45: the frame; red 38, green 52, blue 69: the label's box.
inline constexpr uint8_t kOutlineFrameRgb[3] = {240, 40, 45};
inline constexpr uint8_t kOutlineLabelRgb[3] = {38, 52, 69};

// "{width} × {height}".
std::string drag_outline_label(int32_t width, int32_t height);

// In the outline window's client area.
struct OutlineLabelBox {
    Rect box;    // filled
    Point text;  // where the text starts
    bool operator==(const OutlineLabelBox&) const = default;
};

// The label centred on the top edge, or none when the client area is too small for it.
std::optional<OutlineLabelBox> drag_outline_label_box(int32_t client_width, int32_t client_height,
                                                      int32_t text_width, int32_t text_height);

struct OutlineMove {
    bool place = false;    // move and show the window
    bool repaint = false;  // the size changed (or first placement): the label changes
    bool operator==(const OutlineMove&) const = default;
};

OutlineMove plan_drag_outline_move(const std::optional<ScreenRect>& last, const ScreenRect& next);

}  // namespace zelmot
