// The host's windows: each a native window of one class with its swap chain and GUI
// context, made and dropped together; placed and sized in points on the monitor it opens on.
#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "base/rgba_bitmap.h"
#include "host/gui_host.h"

namespace zelmot {

struct HostWindow;

std::expected<void, std::string> register_window_class();

// A new window of the host's state (not shown yet); null when the native window or its swap
// chain could not be made.
HostWindow* open_window(const ViewportSpec& window_options);
// Drops the window's context, swap chain and native window; nothing when it is not open.
void close_window(const std::string& id);
// The client area changed (physical pixels).
void resize_window(HostWindow& window, UINT width, UINT height);

// Runs the system's move or size loop of the window (returns when the button goes up).
void run_window_drag(HostWindow& window, WindowDragKind kind);

// The window keeps the icon for the whole run.
void set_window_icon(HWND hwnd, const RgbaBitmap& icon);

}  // namespace zelmot
