// The Windows side of the program's triggers, in the shapes AppServices and TaskLauncher ask
// for: the tray icon and its handler, the hotkey registry and its handler, the two-button
// mouse thread. The Windows services forward to these.
#pragma once

#include <memory>
#include <thread>

#include "base/app_command.h"
#include "main/app_services.h"
#include "base/repaint.h"
#include "base/shared_flag.h"

namespace zelmot {

// Tooltip "Zelmot"; none when there is no image or the shell refuses the icon.
std::unique_ptr<TrayIcon> create_notify_tray_icon(bool monochrome);
void install_notify_tray_handler(CommandSender commands, RepaintHandle repaint, SharedFlag tray_click);

// None when the registry's window cannot be created.
std::unique_ptr<HotkeyRegistry> create_system_hotkey_registry();
void install_system_hotkey_handler(CommandSender commands, SharedFlag capture_busy, RepaintHandle repaint);

std::thread start_mouse_chord_thread(CommandSender commands, SharedFlag stop, SharedFlag enabled,
                                     SharedFlag capture_busy, RepaintHandle repaint);

}  // namespace zelmot
