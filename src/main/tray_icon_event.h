// A click event of the notification-area icon, as the tray facility delivers it.
#pragma once

#include <cstdint>

namespace zelmot {

enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class TrayButton { Left, Right, Middle };
enum class TrayButtonState { Up, Down };

struct TrayIconEvent {
    TrayEventKind kind = TrayEventKind::Click;
    TrayButton button = TrayButton::Left;
    TrayButtonState state = TrayButtonState::Up;
    double x = 0, y = 0;  // pointer, screen coordinates in physical pixels
    uint32_t icon_id = 0;
};

// Truncated toward zero, saturated to int32, NaN as 0.
int32_t tray_coordinate_to_i32(double value);

}  // namespace zelmot
