// A click event of the notification-area icon, as the tray facility delivers it, and what
// the program does with it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/app_command.h"
#include "base/repaint.h"
#include "base/shared_flag.h"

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


// A left release shows the program (or starts a screenshot when a tray click captures), a
// right release opens the tray menu at the pointer; every other event does nothing.
std::optional<AppCommand> tray_event_command(const TrayIconEvent& event, bool tray_click_captures);

// Sends the event's command, if any, and asks for a repaint; touches no application state.
void handle_tray_icon_event(const TrayIconEvent& event, const CommandSender& commands, const RepaintHandle& repaint,
                            const SharedFlag& tray_click);

}  // namespace zelmot
