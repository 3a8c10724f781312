#include "main/tray_icon_event.h"

#include "base/rounding.h"

namespace zelmot {

std::optional<AppCommand> tray_event_command(const TrayIconEvent& event, bool tray_click_captures) {
    if (event.kind != TrayEventKind::Click || event.state != TrayButtonState::Up) return std::nullopt;
    switch (event.button) {
    case TrayButton::Left:
        return command(tray_click_captures ? AppCommandTag::CaptureScreenshot : AppCommandTag::Show);
    case TrayButton::Right:
        return show_tray_menu_command(truncate_to_i32(event.x), truncate_to_i32(event.y));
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
