// The command dispatcher and the operations it shares with the frame: captures, the about
// and preferences windows, showing and hiding the main window, update tasks.
#include <fmt/format.h>

#include "main/app_state.h"

namespace zelmot {

namespace {

// Turns commands from the tray, hotkey and windows into changes of AppState and calls on the
// environment. dispatch_command picks the operation; long work such as captures, downloads and
// update checks is started as a task whose receiver is kept in the state, and the frame logic
// collects the outcome later. A held receiver therefore also marks the task as running and blocks
// a second start. The about and preferences windows are opened by setting a flag and asking for a
// repaint, and they remember whether they hid the main window.
constexpr const char* kAboutId = "about";
constexpr const char* kPreferencesId = "preferences";
constexpr const char* kBusyUpdateText = "Завершите запись и закройте открытые снимки и настройки";

// An announced update may come without an installer, so update_info alone is not enough to start a
// download.
bool installer_announced(const AppState& state) {
    return state.update_info && state.update_info->installer.has_value();
}

void start_update_download(AppState& state, AppEnv& env) {
    if (state.update_check_rx || state.update_download_rx || !installer_announced(state)) return;
    // This check refuses the download early; handle_update_download_outcome repeats it, because
    // work may begin while the file is loading.
    if (is_busy(state)) {
        state.update_status = kBusyUpdateText;
        return;
    }
    auto [tx, rx] = make_channel<UpdateDownloadOutcome>();
    state.update_status = fmt::format("Загрузка версии {}…", state.update_info->version);
    state.update_download_rx = std::move(rx);
    env.tasks.start_update_download(std::move(tx), *state.update_info, env.gui.repaint_handle());
}

void show_tray_menu(AppState& state, AppEnv& env, int32_t x, int32_t y) {
    // One menu at a time: the flag stays set until TrayMenuClosed is dispatched.
    if (state.tray_menu_open) return;
    state.tray_menu_open = true;
    const bool dark = env.gui.dark_look();
    const bool quiet = !state.settings.screenshot_two_buttons_enabled;
    std::optional<std::string> label;
    // Without a recording the label stays empty. A recording with no start time can only be
    // cancelled, one with a start time can be stopped.
    if (state.recording) label = state.recording->start_time() ? "Остановить запись" : "Отменить запись";
    env.tasks.start_tray_menu(state.command_tx, env.gui.repaint_handle(), std::move(label), x, y, dark, quiet);
}

void quit(AppState& state, AppEnv& env) {
    env.windows.hide_window_instantly();
    env.windows.disable_transitions(env.root);
    // Set before the root is closed, because handle_root_window would otherwise turn the close
    // into hiding to the tray.
    state.quitting = true;
    env.gui.close_root();
}

}  // namespace

void dispatch_command(AppState& state, AppCommand command, AppEnv& env) {
    switch (command.tag) {
    case AppCommandTag::ShowTrayMenu:
        show_tray_menu(state, env, command.x, command.y);
        break;
    case AppCommandTag::TrayMenuClosed:
        state.tray_menu_open = false;
        break;
    case AppCommandTag::AboutClosed: {
        const bool was_visible = state.main_visible_before_about;
        state.about_open = false;
        state.main_visible_before_about = false;
        // A pending capture keeps the main window hidden, so that it does not appear over the
        // region selection.
        if (was_visible && !state.pending_capture) show_main_window(state, env);
        break;
    }
    case AppCommandTag::CheckForUpdates:
        start_update_check(state, env);
        break;
    case AppCommandTag::InstallUpdate:
        start_update_download(state, env);
        break;
    case AppCommandTag::ShowAbout:
        open_about_window(state, env);
        break;
    case AppCommandTag::Show:
        // An open about window takes precedence, then preferences; their open functions only focus
        // a window that is already open.
        if (state.about_open) {
            open_about_window(state, env);
        } else if (state.preferences_open) {
            open_preferences_window(state, env);
        } else {
            show_main_window(state, env);
        }
        break;
    case AppCommandTag::CaptureScreenshot:
        begin_capture(state, env, CaptureMode::Screenshot);
        break;
    case AppCommandTag::CaptureVideo:
        // The same command starts and stops a video. The recording object stays in place until
        // handle_recording_outcome receives its result.
        if (state.recording) {
            state.recording->request_stop();
            state.status = "Сохранение записи…";
        } else {
            begin_capture(state, env, CaptureMode::Video);
        }
        break;
    case AppCommandTag::ShowPreferences:
        open_preferences_window(state, env);
        break;
    case AppCommandTag::ToggleQuietMode: {
        const bool enabled = !state.settings.screenshot_two_buttons_enabled;
        state.settings.screenshot_two_buttons_enabled = enabled;
        // The setting and the flag given to the mouse-chord thread change together. If saving
        // fails, the new mode still applies and the error goes to the status.
        state.two_buttons_enabled.set(enabled);
        if (auto saved = env.services.save_settings(state.settings); !saved) state.status = saved.error();
        break;
    }
    case AppCommandTag::Quit:
        quit(state, env);
        break;
    }
}

void begin_capture(AppState& state, AppEnv& env, CaptureMode mode) {
    if (state.recording || state.pending_capture) return;
    {
        std::lock_guard lock(state.editor->mutex);
        if (state.editor->state.color_picker) return;
    }
    // Claims the flag shared with the hotkey handler and the chord thread in one step. It comes
    // after the other refusals, so that an early return above does not leave it set.
    if (state.capture_busy.exchange(true)) return;

    PendingCapture pending;
    pending.mode = mode;
    const std::optional<NativeWindow> editor_window = env.windows.find_editor_window();
    // Visibility is read before anything is hidden, because handle_capture_outcome uses it to
    // decide whether a cancelled capture brings the main window back.
    const bool main_was_visible = env.windows.is_visible(env.root);
    if (editor_window && env.windows.is_visible(*editor_window)) {
        env.windows.show(*editor_window, ShowCommand::Hide);
        pending.hidden_editor = *editor_window;
    }
    if (main_was_visible) env.windows.show(env.root, ShowCommand::Hide);
    pending.main_was_visible = main_was_visible;
    pending.area = env.windows.capture_area(state.settings.screenshot_all_screens);

    auto [outcome_tx, outcome_rx] = make_channel<CaptureOutcome>();
    auto [presented_tx, presented_rx] = make_channel<EditorPresented>();
    env.tasks.start_region_selection(std::move(outcome_tx), std::move(presented_rx), env.gui.repaint_handle(),
                                     state.capture_busy, pending.area, mode);
    pending.presented_tx = std::move(presented_tx);
    pending.outcome_rx = std::move(outcome_rx);
    state.pending_capture = std::move(pending);
}

// The mutex is held only while the document is tested; callers must not hold it already.
bool is_busy(AppState& state) {
    if (state.recording || state.pending_capture || state.open_file_rx || state.preferences_open) return true;
    {
        std::lock_guard lock(state.editor->mutex);
        if (state.editor->state.document) return true;
    }
    return !state.pinned_windows.empty();
}

void open_about_window(AppState& state, AppEnv& env) {
    if (state.about_open) {
        env.gui.focus(kAboutId);
        return;
    }
    if (env.windows.is_visible(env.root) && !state.main_hidden_by_app) {
        // During a pending capture the main window is neither hidden nor remembered for restoring.
        const bool idle = !state.pending_capture;
        state.main_visible_before_about = idle;
        if (idle) hide_main_window(state, env);
    } else {
        state.main_visible_before_about = false;
    }
    state.about_open = true;
    env.gui.repaint_handle().repaint();
}

void open_preferences_window(AppState& state, AppEnv& env) {
    if (state.preferences_open) {
        env.gui.focus(kPreferencesId);
        return;
    }
    // When the about window had hidden the main window, that memory moves to preferences. Closing
    // preferences then restores the main window, and the cleared about flag cannot restore it a
    // second time.
    const bool about_had_hidden_main = std::exchange(state.main_visible_before_about, false);
    if (about_had_hidden_main) {
        state.main_visible_before_preferences = true;
        state.about_open = false;
        hide_main_window(state, env);
    } else if (env.windows.is_visible(env.root) && !state.main_hidden_by_app) {
        const bool idle = !state.pending_capture;
        state.main_visible_before_preferences = idle;
        state.about_open = false;
        if (idle) hide_main_window(state, env);
    } else {
        state.main_visible_before_preferences = false;
        state.about_open = false;
    }
    state.preferences_open = true;
    env.gui.repaint_handle().repaint();
}

// Clears main_hidden_by_app and makes both the native window and the GUI's root viewport visible,
// so the two views of visibility agree.
void show_main_window(AppState& state, AppEnv& env) {
    state.main_hidden_by_app = false;
    env.windows.show(env.root, env.windows.is_minimized(env.root) ? ShowCommand::Restore : ShowCommand::ShowNA);
    env.windows.set_foreground(env.root);
    env.gui.set_visible(kRootViewportId, true);
    env.gui.focus(kRootViewportId);
}

void hide_main_window(AppState& state, AppEnv& env) {
    // The open functions for about and preferences read this flag, so a window hidden here is not
    // counted as visible again.
    state.main_hidden_by_app = true;
    env.windows.show(env.root, ShowCommand::Hide);
    env.gui.set_visible(kRootViewportId, false);
}

void start_update_check(AppState& state, AppEnv& env) {
    if (state.update_check_rx || state.update_download_rx) return;
    auto [tx, rx] = make_channel<UpdateCheckOutcome>();
    state.update_status = "Проверка обновлений…";
    state.update_check_rx = std::move(rx);
    env.tasks.start_update_check(std::move(tx), env.gui.repaint_handle());
}

}  // namespace zelmot
