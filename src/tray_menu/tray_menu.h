// The ten rows of the tray menu, built from the quiet-mode switch and the recording label.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "icons/icon_set.h"
#include "base/app_command.h"
#include "base/repaint.h"

namespace zelmot {

struct TrayMenuItem {
    std::string label;                  // empty for a separator
    const IconAsset* icon = nullptr;    // null for a separator
    std::optional<AppCommand> command;  // none marks a separator

    bool separator() const { return !command.has_value(); }
};

inline constexpr size_t kTrayMenuRowCount = 10;
using TrayMenuItems = std::array<TrayMenuItem, kTrayMenuRowCount>;

// `quiet`: the two-button trigger is off. `recording_label`: "Отменить запись" or
// "Остановить запись" while a recording exists, none otherwise.
TrayMenuItems build_tray_menu_items(bool quiet, const std::optional<std::string>& recording_label);

// The command of a menu identifier as TrackPopupMenuEx returns it (row + 1; 0 when dismissed).
std::optional<AppCommand> tray_menu_choice(const TrayMenuItems& items, uint32_t identifier);

// The end of the menu thread: TrayMenuClosed first, then the chosen command, then a repaint.
void report_tray_menu_result(const std::optional<AppCommand>& chosen, const CommandSender& commands,
                             const RepaintHandle& repaint);

}  // namespace zelmot
