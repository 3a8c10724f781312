// The tray menu on Windows: a popup menu with owner-drawn items, shown modally on a thread of
// its own with a hidden owner window of the class "ZelmotTrayMenuOwner".
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/app_command.h"
#include "base/repaint.h"

namespace zelmot {

// Shows the menu at the screen point and blocks until it closes; the chosen item's command,
// or none when the menu was dismissed or could not be shown.
std::optional<AppCommand> run_tray_menu(int32_t x, int32_t y, bool dark, bool quiet,
                                        const std::optional<std::string>& tray_menu_label);

// Thread body: runs the menu, then sends TrayMenuClosed and the chosen command, and repaints.
void run_tray_menu_thread(CommandSender commands, RepaintHandle repaint, std::optional<std::string> tray_menu_label,
                          int32_t x, int32_t y, bool dark, bool quiet);

// Starts run_tray_menu_thread detached.
void start_tray_menu_thread(CommandSender commands, RepaintHandle repaint, std::optional<std::string> tray_menu_label,
                            int32_t x, int32_t y, bool dark, bool quiet);

}  // namespace zelmot
