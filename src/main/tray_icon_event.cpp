/*
 * Turns mouse events on the tray icon into application commands and queues them. A released left
 * button captures or shows the window, depending on the flag; a released right button asks for the
 * menu at the pointer.
 */
#include "main/tray_icon_event.h"

#include <cmath>
#include <limits>

namespace zelmot {

int32_t tray_coordinate_to_i32(double value) {
    // Comparisons with NaN are false, so it would slip past both limits into an undefined cast.
    // Beyond the limits values are clamped: 3e9 gives 2147483647.
    if (std::isnan(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return int32_t(value);  // truncates toward zero
}

std::optional<AppCommand> tray_event_command(const TrayIconEvent& event, bool tray_click_captures) {
    // Acting on the release alone gives one command a click, not two.
    if (event.kind != TrayEventKind::Click || event.state != TrayButtonState::Up) return std::nullopt;
    switch (event.button) {
    case TrayButton::Left:
        return command(tray_click_captures ? AppCommandTag::CaptureScreenshot : AppCommandTag::Show);
    case TrayButton::Right:
        return show_tray_menu_command(tray_coordinate_to_i32(event.x), tray_coordinate_to_i32(event.y));
    case TrayButton::Middle:
        break;
    }
    return std::nullopt;
}

void handle_tray_icon_event(const TrayIconEvent& event, const CommandSender& commands, const RepaintHandle& repaint,
                            const SharedFlag& tray_click) {
    auto cmd = tray_event_command(event, tray_click.get());
    if (!cmd) return;
    commands.send(*cmd);  // a receiver that is gone is no concern here
    // Comes after the send, so the repaint finds the command already queued.
    repaint.repaint();
}

}  // namespace zelmot
