// Window operations, task launchers and services on Windows. Facilities that later work
// provides keep here the behaviour the application specifies for their absence.
#include "main/app_services_win.h"

#include <windows.h>
#include <dwmapi.h>

#include "capture/region_selection_win.h"
#include "capture/screen_capture_win.h"
#include "main/app_triggers_win.h"
#include "editor/window/editor_document_ops.h"
#include "editor/window/editor_platform_win.h"
#include "main/native_ops_win.h"
#include "ocr/ocr_engine_win.h"
#include "record_overlay/recording_win.h"
#include "base/platform.h"
#include "pinned/pinned_window_win.h"
#include "settings/settings_file.h"
#include "tray_menu/tray_menu_win.h"
#include "updates/updates_win.h"

namespace zelmot {

namespace {

// Binds the application's platform interfaces to Win32 calls and to free functions of this
// namespace. Window operations run directly on the calling thread and drop null handles before
// they reach the system. Slow tasks get detached threads that own their channel ends and report
// back through them, while services mostly forward to a free function and pass its result or error
// text on. The concrete classes are local to this translation unit, so callers hold them only
// through the interfaces returned by the three factories at the end.
HWND hwnd(NativeWindow window) { return static_cast<HWND>(window); }

// What the editor's recognition worker calls to read text.
TextRecognizer text_recognizer() {
    // Captures nothing, so it can be copied to and called on another thread without lifetime
    // concerns. The image is taken by value and moved onward, whereas the tag is only a view whose
    // text must outlive the call.
    return [](RgbaBitmap image, std::string_view tag) { return recognize_text(std::move(image), tag); };
}

class WindowOpsWin final : public WindowOps {
public:
    // The handle test comes first, so a null window counts as not visible. The system reports the
    // visible style of the window and its parents, so a window fully covered by others still gives
    // true.
    bool is_visible(NativeWindow window) const override { return window && IsWindowVisible(hwnd(window)); }
    bool is_minimized(NativeWindow window) const override { return window && IsIconic(hwnd(window)); }
    void show(NativeWindow window, ShowCommand command) override {
        if (!window) return;
        // Anything other than Hide and ShowNA falls through to SW_RESTORE, so a new ShowCommand
        // value needs its own branch here or it will silently restore and activate the window.
        const int show = command == ShowCommand::Hide ? SW_HIDE : command == ShowCommand::ShowNA ? SW_SHOWNA : SW_RESTORE;
        ShowWindow(hwnd(window), show);
    }
    void set_foreground(NativeWindow window) override {
        if (window) SetForegroundWindow(hwnd(window));
    }
    void disable_transitions(NativeWindow window) override {
        if (!window) return;
        const BOOL disable = TRUE;
        // The attribute is read as a four-byte BOOL, which is why the flag is not a C++ bool. The
        // result is ignored: on failure the window merely keeps its animation.
        DwmSetWindowAttribute(hwnd(window), DWMWA_TRANSITIONS_FORCEDISABLED, &disable, sizeof(disable));
    }
    void set_excluded_from_capture(NativeWindow window, bool excluded) override {
        constexpr DWORD kExcludeFromCapture = 0x00000011;  // WDA_EXCLUDEFROMCAPTURE
        // Windows accepts this only for windows that belong to the calling process.
        if (window) SetWindowDisplayAffinity(hwnd(window), excluded ? kExcludeFromCapture : WDA_NONE);
    }
    std::optional<NativeWindow> find_editor_window() const override {
        // The namespace qualifier is required: inside the class the bare name finds this member
        // and would recurse without end. The same holds for the other forwarders that share a name
        // with their free function.
        if (auto found = zelmot::find_editor_window()) return *found;
        return std::nullopt;
    }
    void hide_window_instantly() override { zelmot::hide_window_instantly(); }
    ScreenRect capture_area(bool all_screens) const override { return get_capture_area(all_screens); }
    float dpi_scale_at(int32_t x, int32_t y) const override { return get_dpi_scale_at(POINT{x, y}); }
};

class TaskLauncherWin final : public TaskLauncher {
public:
    void start_region_selection(Sender<CaptureOutcome> outcome_tx, Receiver<EditorPresented> presented_rx,
                                RepaintHandle repaint, SharedFlag capture_busy, ScreenRect area,
                                CaptureMode mode) override {
        // std::thread stores its own copies of the arguments, so moving them in leaves the worker
        // as their owner and nothing refers to this stack frame after the detach. Nobody can join
        // the thread; its end is visible only through what it sends and through capture_busy.
        std::thread(run_region_selection_thread, std::move(outcome_tx), std::move(presented_rx), std::move(repaint),
                    std::move(capture_busy), area, mode)
            .detach();
    }
    void start_tray_menu(CommandSender commands, RepaintHandle repaint, std::optional<std::string> label, int32_t x,
                         int32_t y, bool dark, bool quiet) override {
        // Unlike the other launchers, no thread is created here; the called function is
        // responsible for that.
        start_tray_menu_thread(std::move(commands), std::move(repaint), std::move(label), x, y, dark, quiet);
    }
    void start_update_check(Sender<UpdateCheckOutcome> outcome_tx, RepaintHandle repaint) override {
        std::thread(run_update_check_thread, std::move(outcome_tx), std::move(repaint)).detach();
    }
    void start_update_download(Sender<UpdateDownloadOutcome> outcome_tx, UpdateInfo info,
                               RepaintHandle repaint) override {
        // The worker takes the update info before the sender, the reverse of this method's
        // parameter order.
        std::thread(run_update_download_thread, std::move(info), std::move(outcome_tx), std::move(repaint)).detach();
    }
    void start_open_file(Sender<OpenFileOutcome> outcome_tx, std::filesystem::path start_folder, RepaintHandle repaint,
                         bool recording_saved) override {
        std::thread(run_open_file_thread, std::move(outcome_tx), std::move(start_folder), std::move(repaint),
                    recording_saved)
            .detach();
    }
    void start_folder_picker(Sender<FolderPickOutcome> outcome_tx, std::filesystem::path start_folder,
                             RepaintHandle repaint) override {
        std::thread(run_folder_picker_thread, std::move(outcome_tx), std::move(start_folder), std::move(repaint)).detach();
    }
};

class AppServicesWin final : public AppServices {
public:
    std::unique_ptr<TrayIcon> create_tray_icon(bool monochrome) override { return create_notify_tray_icon(monochrome); }
    void install_tray_handler(CommandSender commands, RepaintHandle repaint, SharedFlag tray_click) override {
        install_notify_tray_handler(std::move(commands), std::move(repaint), std::move(tray_click));
    }
    std::unique_ptr<HotkeyRegistry> create_hotkey_registry() override { return create_system_hotkey_registry(); }
    void install_hotkey_handler(CommandSender commands, SharedFlag capture_busy, RepaintHandle repaint) override {
        install_system_hotkey_handler(std::move(commands), std::move(capture_busy), std::move(repaint));
    }
    std::thread start_mouse_chord_thread(CommandSender commands, SharedFlag stop, SharedFlag enabled,
                                         SharedFlag capture_busy, RepaintHandle repaint) override {
        // The caller receives ownership of the thread and has to set `stop` and join it before the
        // std::thread object is destroyed, because destroying a joinable one terminates the
        // program.
        return zelmot::start_mouse_chord_thread(std::move(commands), std::move(stop), std::move(enabled),
                                                std::move(capture_busy), std::move(repaint));
    }
    std::expected<void, std::string> set_autostart(bool enabled) override { return zelmot::set_autostart(enabled); }
    bool is_installed_copy() override { return zelmot::is_installed_copy(); }
    Settings load_settings() override { return zelmot::load_settings(); }
    std::expected<void, std::string> save_settings(const Settings& settings) override {
        return zelmot::save_settings(settings);
    }
    std::expected<void, std::string> open_with_shell(const std::filesystem::path& path) override {
        return zelmot::open_with_shell(path);
    }
    std::expected<void, std::string> create_folders(const std::filesystem::path& path) override {
        return zelmot::create_folders(path);
    }
    std::expected<std::unique_ptr<RecordingHandle>, std::string> start_recording(const RecordingRequest& request,
                                                                                 RepaintHandle repaint) override {
        // Being empty means no click highlight. A colour value could not express that, since 0 is
        // a valid COLORREF, namely black.
        std::optional<COLORREF> highlight;
        if (request.click_ring.on) highlight = COLORREF(request.click_ring.color);
        auto started = zelmot::start_recording(request.region, request.output, request.show_cursor, highlight,
                                               std::move(repaint));
        if (!started) return std::unexpected(std::move(started.error()));
        // Ownership passes out of the local result into a pointer of the interface type, which is
        // then wrapped as the success value. The error was returned above, so the dereference
        // always finds a value.
        return std::unique_ptr<RecordingHandle>(std::move(*started));
    }
    std::expected<bool, std::string> start_installer(std::shared_ptr<DownloadedInstaller> installer,
                                                     NativeWindow root) override {
        // The parameter is passed on without a move, so this frame's reference keeps the
        // downloaded installer alive until the call returns.
        return zelmot::start_installer(installer, root);
    }
    std::expected<std::unique_ptr<PinnedWindow>, std::string> create_pin_window(RgbaBitmap image,
                                                                                RepaintHandle repaint) override {
        auto pin = zelmot::create_pin_window(std::move(image), std::move(repaint));
        if (!pin) return std::unexpected(std::move(pin.error()));
        return std::unique_ptr<PinnedWindow>(std::move(*pin));
    }
    DocumentOps& documents() override { return documents_; }
    // Dereferenced without a check, so make_editor_platform must never return null. The reference,
    // like the one from documents(), is valid only while this services object lives.
    EditorPlatform& editor_platform() override { return *editor_; }

private:
    EditorDocumentOps documents_;
    std::unique_ptr<EditorPlatform> editor_ = make_editor_platform(text_recognizer(), make_window_ops(), show_save_dialog);
};

}  // namespace

std::unique_ptr<WindowOps> make_window_ops() { return std::make_unique<WindowOpsWin>(); }
std::unique_ptr<TaskLauncher> make_task_launcher() { return std::make_unique<TaskLauncherWin>(); }
// Every call makes a separate object with its own document operations and editor platform, so code
// that must share them has to share one instance.
std::unique_ptr<AppServices> make_app_services() { return std::make_unique<AppServicesWin>(); }

}  // namespace zelmot
