// The small interfaces through which the application logic reaches the platform: native
// window operations, worker-thread launchers and services (tray, hotkeys, autostart,
// recording, pinning, documents); those of the editor window and of recording are declared
// on their side. The win layer implements them; tests use fakes. A facility that is missing
// keeps the behaviour the application specifies for its absence (no tray icon, no hotkey
// registry, a worker that ends without an outcome).
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "base/editor_presented.h"
#include "capture/capture_outcome.h"
#include "base/geometry.h"
#include "base/app_command.h"
#include "base/channel.h"
#include "editor/window/editor_document_ops.h"
#include "editor/window/editor_host.h"
#include "editor/window/editor_shared.h"
#include "base/native_window.h"
#include "base/repaint.h"
#include "base/shared_flag.h"
#include "main/worker_outcomes.h"
#include "pinned/pinned_window.h"
#include "record_overlay/recording_handle.h"
#include "settings/settings.h"

namespace zelmot {

enum class ShowCommand {
    Hide,     // SW_HIDE
    ShowNA,   // SW_SHOWNA: show without activating
    Restore,  // SW_RESTORE
};

// Native window operations, main thread; the editor's window among them.
class WindowOps : public EditorWindowOps {
public:
    virtual bool is_visible(NativeWindow window) const = 0;
    virtual bool is_minimized(NativeWindow window) const = 0;
    virtual void show(NativeWindow window, ShowCommand command) = 0;
    virtual void set_foreground(NativeWindow window) = 0;
    // DWMWA_TRANSITIONS_FORCEDISABLED = TRUE: the window vanishes without animation.
    virtual void disable_transitions(NativeWindow window) = 0;
    // WDA_EXCLUDEFROMCAPTURE when true, WDA_NONE when false.
    virtual void set_excluded_from_capture(NativeWindow window, bool excluded) = 0;
    // The monitor under the cursor, or the virtual screen.
    virtual ScreenRect capture_area(bool all_screens) const = 0;
    // The DPI scale of the monitor nearest the point.
    virtual float dpi_scale_at(int32_t x, int32_t y) const = 0;
};

// Starts the slow tasks, each on a detached thread that sends one outcome and repaints.
class TaskLauncher {
public:
    virtual ~TaskLauncher() = default;
    // Clears capture_busy when the thread ends.
    virtual void start_region_selection(Sender<CaptureOutcome> outcome_tx,
                                        Receiver<EditorPresented> presented_rx,
                                        RepaintHandle repaint, SharedFlag capture_busy,
                                        ScreenRect area, CaptureMode mode) = 0;
    // Sends TrayMenuClosed, then the chosen command.
    virtual void start_tray_menu(CommandSender commands, RepaintHandle repaint,
                                 std::optional<std::string> recording_label, int32_t x, int32_t y,
                                 bool dark, bool quiet) = 0;
    virtual void start_update_check(Sender<UpdateCheckOutcome> outcome_tx, RepaintHandle repaint) = 0;
    virtual void start_update_download(Sender<UpdateDownloadOutcome> outcome_tx, UpdateInfo info,
                                       RepaintHandle repaint) = 0;
    virtual void start_open_file(Sender<OpenFileOutcome> outcome_tx, std::filesystem::path start_folder,
                                 RepaintHandle repaint, bool recording_saved) = 0;
    virtual void start_folder_picker(Sender<FolderPickOutcome> outcome_tx,
                                     std::filesystem::path start_folder, RepaintHandle repaint) = 0;
};

// The notification-area icon; dropping it removes the icon.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Swaps the image for the colour or monochrome one; a failure keeps the old image.
    virtual void set_monochrome(bool monochrome) = 0;
};

// A hotkey as the registry describes it.
struct RegisteredHotkey {
    uint32_t modifiers = 0;
    uint32_t key = 0;
    uint32_t id = 0;
    bool operator==(const RegisteredHotkey&) const = default;
};

// The global-hotkey registry; dropping it ends every registration.
class HotkeyRegistry {
public:
    virtual ~HotkeyRegistry() = default;
    // Parses a combination text ("alt+printscreen") and registers it.
    virtual std::expected<RegisteredHotkey, std::string> register_combo(std::string_view combo) = 0;
    virtual void unregister(const RegisteredHotkey& hotkey) = 0;
};

class AppServices {
public:
    virtual ~AppServices() = default;

    // None when there is no image or the icon cannot be created.
    virtual std::unique_ptr<TrayIcon> create_tray_icon(bool monochrome) = 0;
    // Installed even without a tray icon.
    virtual void install_tray_handler(CommandSender commands, RepaintHandle repaint,
                                      SharedFlag tray_click) = 0;
    // None when the registry cannot be created.
    virtual std::unique_ptr<HotkeyRegistry> create_hotkey_registry() = 0;
    virtual void install_hotkey_handler(CommandSender commands, SharedFlag capture_busy,
                                        RepaintHandle repaint) = 0;
    // The two-button mouse thread; ends when `stop` is set.
    virtual std::thread start_mouse_chord_thread(CommandSender commands, SharedFlag stop,
                                                 SharedFlag enabled, SharedFlag capture_busy,
                                                 RepaintHandle repaint) = 0;

    virtual std::expected<void, std::string> set_autostart(bool enabled) = 0;
    // The running program is the installed copy.
    virtual bool is_installed_copy() = 0;
    virtual Settings load_settings() = 0;
    virtual std::expected<void, std::string> save_settings(const Settings& settings) = 0;
    virtual std::expected<void, std::string> open_with_shell(const std::filesystem::path& path) = 0;
    virtual std::expected<void, std::string> create_folders(const std::filesystem::path& path) = 0;

    virtual std::expected<std::unique_ptr<RecordingHandle>, std::string> start_recording(
        const RecordingRequest& request, RepaintHandle repaint) = 0;
    // Ok(true) when the installer was started silently (the installed copy): the program quits.
    virtual std::expected<bool, std::string> start_installer(std::shared_ptr<DownloadedInstaller> installer,
                                                             NativeWindow root) = 0;
    virtual std::expected<std::unique_ptr<PinnedWindow>, std::string> create_pin_window(
        RgbaBitmap image, RepaintHandle repaint) = 0;

    virtual DocumentOps& documents() = 0;
    // The system as the editor window uses it (clipboard, overlays, workers, its shape).
    virtual EditorPlatform& editor_platform() = 0;
};

}  // namespace zelmot
