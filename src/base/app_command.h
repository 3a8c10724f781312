// The commands other threads and windows send to the application, one channel for all.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/channel.h"

namespace zelmot {

enum class AppCommandTag : uint32_t {
    ShowTrayMenu = 0,      // open the tray menu at (x, y)
    TrayMenuClosed = 1,    // the tray menu thread has ended
    AboutClosed = 2,       // the about window was closed
    CheckForUpdates = 3,
    InstallUpdate = 4,
    ShowAbout = 5,
    Show = 6,              // bring the program to the front
    CaptureScreenshot = 7,
    CaptureVideo = 8,      // start a video capture, or stop the running recording
    ShowPreferences = 9,
    ToggleQuietMode = 10,  // switch the two-button trigger off or on and save
    Quit = 11,
};

inline constexpr uint32_t kAppCommandCount = 12;

struct AppCommand {
    AppCommandTag tag = AppCommandTag::Show;
    int32_t x = 0;  // screen point in physical pixels; ShowTrayMenu only
    int32_t y = 0;

    bool operator==(const AppCommand&) const = default;
};

inline constexpr AppCommand command(AppCommandTag tag) { return AppCommand{tag, 0, 0}; }
inline constexpr AppCommand show_tray_menu_command(int32_t x, int32_t y) {
    return AppCommand{AppCommandTag::ShowTrayMenu, x, y};
}

// The tag of a raw value; none for a value outside the twelve.
inline std::optional<AppCommandTag> app_command_tag_from(uint32_t raw) {
    if (raw >= kAppCommandCount) return std::nullopt;
    return static_cast<AppCommandTag>(raw);
}

using CommandSender = Sender<AppCommand>;
using CommandReceiver = Receiver<AppCommand>;

}  // namespace zelmot
