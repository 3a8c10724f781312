// The record of the running application and the operations of its per-frame logic and
// command dispatcher. Platform-free: everything it asks of the system goes through AppEnv.
#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/editor_presented.h"
#include "capture/capture_outcome.h"
#include "base/app_command.h"
#include "main/app_services.h"
#include "base/channel.h"
#include "editor/window/editor_shared.h"
#include "host/gui_host.h"
#include "base/shared_flag.h"
#include "main/worker_outcomes.h"
#include "settings/settings.h"

namespace zelmot {

// The preferences window's working copy of the settings.
struct PreferencesState {
    std::mutex mutex;
    Settings working;
};
using SharedPreferences = std::shared_ptr<PreferencesState>;

// The platform as the logic sees it for one frame; `root` is the root window's handle.
struct AppEnv {
    GuiHost& gui;
    WindowOps& windows;
    TaskLauncher& tasks;
    AppServices& services;
    NativeWindow root = nullptr;
};

// The capture in progress, from begin_capture until its outcome is handled.
struct PendingCapture {
    Sender<EditorPresented> presented_tx;
    Receiver<CaptureOutcome> outcome_rx;
    ScreenRect area;                          // the capture area
    std::optional<NativeWindow> hidden_editor;  // the editor window the capture hid
    CaptureMode mode = CaptureMode::Screenshot;
    bool main_was_visible = false;  // the main window was visible, and was hidden
};

// Members are released in declared order (see the destructor).
struct AppState {
    AppState() = default;
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
    ~AppState();

    Sender<PreferencesMessage> preferences_tx;
    Receiver<PreferencesMessage> preferences_rx;
    Settings settings;
    std::optional<Receiver<OpenFileOutcome>> open_file_rx;
    std::optional<std::filesystem::path> last_recording;
    std::optional<Receiver<FolderPickOutcome>> folder_pick_rx;
    SharedPreferences preferences_state;
    std::optional<Receiver<UpdateCheckOutcome>> update_check_rx;
    std::optional<Receiver<UpdateDownloadOutcome>> update_download_rx;
    std::string update_status;
    std::optional<UpdateInfo> update_info;
    SharedEditor editor;
    Receiver<PinRequest> pin_request_rx;
    std::vector<std::unique_ptr<PinnedWindow>> pinned_windows;
    std::unique_ptr<RecordingHandle> recording;
    std::string status;
    std::unique_ptr<TrayIcon> tray_icon;
    CommandSender command_tx;
    std::unique_ptr<HotkeyRegistry> hotkey_manager;
    CommandReceiver command_rx;
    SharedFlag two_buttons_enabled;
    SharedFlag mouse_chord_stop;
    std::optional<std::thread> mouse_chord_thread;
    SharedFlag capture_busy;
    std::optional<PendingCapture> pending_capture;
    std::optional<RegisteredHotkey> registered_hotkey;

    bool preferences_open = false;
    bool main_visible_before_preferences = false;
    bool about_open = false;
    bool main_visible_before_about = false;
    bool about_reopen_requested = false;
    bool main_hidden_by_app = false;
    bool start_hidden = false;
    bool quitting = false;
    bool tray_menu_open = false;
    std::optional<bool> main_visible_before_editor;
};

inline constexpr const char* kReadyStatus = "Готов к работе";
inline constexpr const char* kTrayClickId = "tray_click";

// The application creator: fonts are the host's; everything else happens here.
std::unique_ptr<AppState> create_app(AppEnv& env, std::optional<std::filesystem::path> initial_file);

// The per-frame logic, once per frame of the root window, before the main window is drawn.
void run_app_frame(AppState& state, AppEnv& env);

// Before the process ends (the session ends, or the root window's close goes through):
// settings that wait to be written are written, and a running recording is stopped and its
// file finished, as on "Стоп". Waits for the recording's worker.
void finish_before_exit(AppState& state, AppEnv& env);

void dispatch_command(AppState& state, AppCommand command, AppEnv& env);
void begin_capture(AppState& state, AppEnv& env, CaptureMode mode);
bool is_busy(AppState& state);
void open_about_window(AppState& state, AppEnv& env);
void open_preferences_window(AppState& state, AppEnv& env);
void show_main_window(AppState& state, AppEnv& env);
void hide_main_window(AppState& state, AppEnv& env);
void start_update_check(AppState& state, AppEnv& env);
// (Re)registers the screenshot hotkey from the settings; failures go to `status`.
void register_global_hotkey(AppState& state);

// Opens a video with the shell or an image in the editor.
void open_loaded_file(AppState& state, AppEnv& env, OpenedFile file);
// Runs a document build (it copies the image several times); running out of memory there
// gives an error text instead of ending the program.
std::expected<DocumentPtr, std::string> build_document(const std::function<std::expected<DocumentPtr, std::string>()>& build);
void open_editor_with_document(AppState& state, AppEnv& env, DocumentPtr document);

// The tray-click flag kept in the GUI memory under "tray_click".
void store_tray_click_flag(SharedFlag flag);
std::optional<SharedFlag> get_tray_click_flag();

// Theme text of the settings: "dark", "light", anything else follows the system.
ThemeChoice theme_choice_from(std::string_view theme);

// What the about window's callback gets each frame.
struct AboutWindowInput {
    CommandSender commands;
    std::string update_status;         // a copy of AppState::update_status
    bool install_possible = false;     // the known update names an installer
    bool update_task_running = false;  // a check or a download runs
    RepaintHandle repaint;             // of the application, after every command sent
};

// What the preferences window's callback gets each frame.
struct PreferencesWindowInput {
    Sender<PreferencesMessage> messages;
    SharedPreferences preferences;     // the working copy
    bool folder_pick_running = false;  // the folder dialog is open
    bool system_dark = false;          // the system's look, for a theme that follows it
    RepaintHandle repaint;             // of the application, after every message sent
};

// Secondary window callbacks; their bodies belong to the editor, text-recognition, about
// and preferences windows. The host installs them before the first frame.
struct SecondaryWindows {
    std::function<void(ViewportFrame&, const EditorWindowInput&)> editor;
    std::function<void(ViewportFrame&, const EditorWindowInput&)> ocr;
    std::function<void(ViewportFrame&, const AboutWindowInput&)> about;
    std::function<void(ViewportFrame&, const PreferencesWindowInput&)> preferences;
};
SecondaryWindows& secondary_windows();

}  // namespace zelmot
