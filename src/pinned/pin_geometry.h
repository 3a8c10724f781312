// Sizes of a pinned screenshot window: the first fit, the wheel zoom, where the image is
// drawn in the client area and what each context-menu item does. No Win32 here, so the
// numbers are tested natively.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/geometry.h"

namespace zelmot {

inline constexpr int32_t kPinMaxFitWidth = 800;
inline constexpr int32_t kPinMaxFitHeight = 600;
// What the caption and the frame add to the client area.
inline constexpr int32_t kPinFrameExtraWidth = 16;
inline constexpr int32_t kPinFrameExtraHeight = 39;
inline constexpr double kPinWheelFactor = 1.12;
inline constexpr int32_t kPinMinOuterWidth = 100;
inline constexpr int32_t kPinMaxOuterWidth = 3600;
inline constexpr int32_t kPinMinOuterHeight = 100;
inline constexpr int32_t kPinMaxOuterHeight = 2400;

// The first size: within 800 × 600, never enlarged, aspect ratio kept.
Size pin_display_size(uint32_t image_width, uint32_t image_height);
// The outer window size for a display size.
Size pin_outer_size(Size display);
// The outer size after one wheel notch (a positive delta zooms in), clamped per side.
Size pin_wheel_size(Size outer, int32_t wheel_delta);
// Where the image goes in the client area: fitted, centred; it may be enlarged.
Rect pin_image_in_client(Size client, uint32_t image_width, uint32_t image_height);

enum class PinMenuItem : uint32_t { ReturnToEditor = 1, ResetZoom = 2, Close = 3 };

struct PinMenuEntry {
    PinMenuItem item;
    std::string_view text;
};

inline constexpr PinMenuEntry kPinMenu[] = {
    {PinMenuItem::ReturnToEditor, "Вернуть в редактор"},
    {PinMenuItem::ResetZoom, "Сбросить масштаб"},
    {PinMenuItem::Close, "Закрыть"},
};

// What a chosen menu command does to the window.
struct PinMenuEffect {
    bool return_to_editor = false;
    bool destroy = false;
    std::optional<Size> resize_outer;  // position and z-order kept
    bool operator==(const PinMenuEffect&) const = default;
};

// `command` as the menu returned it; 0 (dismissed) or an unknown id does nothing.
PinMenuEffect pin_menu_effect(uint32_t command, Size display);

}  // namespace zelmot
