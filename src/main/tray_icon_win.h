// The notification-area icon: a hidden window that owns the icon's registration with the
// shell, turns the shell's callback messages into TrayIconEvent values for the process's
// tray handler, and adds the icon again when the shell restarts (TaskbarCreated).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/unique_handles_win.h"
#include "main/tray_icon_event.h"

namespace zelmot {

// The icon's image and its owner.
using TrayIconImage = UniqueIcon;

// The colour (resource 1) or monochrome (resource 2) application icon at the small-icon
// size; empty when the executable has no such image.
TrayIconImage load_tray_icon(bool monochrome);

using TrayEventHandler = std::function<void(const TrayIconEvent&)>;

// The process's handler of tray events, main thread only. It may be installed before any
// icon exists and stays installed when none can be created.
void set_tray_event_handler(TrayEventHandler handler);

class NotifyAreaIcon {
public:
    // None when the window or the shell registration fails (for example with no tray host).
    static std::unique_ptr<NotifyAreaIcon> create(TrayIconImage image, const std::string& tooltip);
    ~NotifyAreaIcon();
    NotifyAreaIcon(const NotifyAreaIcon&) = delete;
    NotifyAreaIcon& operator=(const NotifyAreaIcon&) = delete;

    // Shows another image; on failure the old one stays.
    bool set_image(TrayIconImage image);

    struct Impl;

private:
    explicit NotifyAreaIcon(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace zelmot
