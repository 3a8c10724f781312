// The per-frame logic: in a fixed order every frame it hides or keeps the root window,
// takes back pinned documents, drains every worker's channel, applies saved preferences,
// runs the commands and asks for the secondary windows of this frame.
#include <fmt/format.h>

#include "main/app_state.h"
#include "base/color_text.h"
#include "base/text_encoding.h"

namespace zelmot {

namespace {

using std::chrono::milliseconds;

// Both delays ask for another frame while an outcome is awaited, so its channel is polled even
// when no input arrives.
constexpr milliseconds kCaptureRepaint{32};
constexpr milliseconds kRecordingRepaint{250};
constexpr int32_t kMinVideoSide = 16;
// Used when the colour text in the settings does not parse.
constexpr Rgb kDefaultRingColor{255, 235, 59};

constexpr std::string_view kEditorId = kEditorViewportId;
constexpr std::string_view kOcrId = kOcrViewportId;
constexpr const char* kAboutId = "about";
constexpr const char* kPreferencesId = "preferences";

// Paths equal component by component: a trailing separator makes no difference.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
    // Walks both paths in step and skips empty components, which is what a trailing separator
    // leaves: "shots/" has the parts "shots" and "", and so equals "shots". The comparison is
    // purely lexical; nothing is looked up on disk.
    auto ia = a.begin(), ib = b.begin();
    auto skip_empty = [](auto& it, const auto& end) {
        while (it != end && it->empty()) ++it;
    };
    for (;;) {
        skip_empty(ia, a.end());
        skip_empty(ib, b.end());
        // Both paths must run out together, otherwise a folder would equal its own subfolder.
        if (ia == a.end() || ib == b.end()) return ia == a.end() && ib == b.end();
        if (*ia != *ib) return false;
        ++ia, ++ib;
    }
}

// `any` decides whether the settings are saved at all; the other flags mark keys whose change has
// to be carried out at once.
struct KeyChanges {
    bool any = false;
    bool monochrome_icon = false;
    bool theme = false;
    bool hotkey = false;
};

// Compares only the members listed in kSettingsKeys. A setting left out of that table goes
// unnoticed, and a change to it alone would not be saved by apply_saved_preferences.
KeyChanges compare_settings(const Settings& old_settings, const Settings& new_settings) {
    KeyChanges changes;
    for (const SettingsKey& key : kSettingsKeys) {
        bool differs = std::visit(
            [&](auto member) {
                using Field = std::remove_cvref_t<decltype(old_settings.*member)>;
                if constexpr (std::is_same_v<Field, std::filesystem::path>) {
                    return !same_folder(old_settings.*member, new_settings.*member);
                } else {
                    return old_settings.*member != new_settings.*member;
                }
            },
            key.field);
        if (!differs) continue;
        changes.any = true;
        std::string_view name = key.name;
        // These names must match the table's spelling; a key renamed only there would still be
        // saved but would no longer take effect at once.
        if (name == "monochrome_icon") changes.monochrome_icon = true;
        if (name == "theme") changes.theme = true;
        if (name == "screenshot_hotkey_enabled" || name == "screenshot_hotkey_combo") changes.hotkey = true;
    }
    return changes;
}

// Brings back the editor that was hidden for the capture, if there was one, without activating it.
// The paths that start a recording successfully leave it hidden.
void show_hidden_editor(PendingCapture& pending, AppEnv& env) {
    if (pending.hidden_editor) env.windows.show(*pending.hidden_editor, ShowCommand::ShowNA);
}

// A hidden start hides the main window. Closing it hides it to the tray when the settings say
// so; otherwise the program finishes its work, as it ends after this frame.
void handle_root_window(AppState& state, AppEnv& env) {
    if (state.start_hidden) {
        // Cleared first, so the hidden start takes place in one frame only and the window can be
        // shown later.
        state.start_hidden = false;
        hide_main_window(state, env);
    }
    if (env.gui.root_close_requested()) {
        env.windows.disable_transitions(env.root);
        // All three conditions are needed: a quit already under way must not be cancelled, and
        // without a tray icon the hidden window would have no icon to return from.
        if (!state.quitting && state.settings.minimize_to_tray && state.tray_icon) {
            env.gui.cancel_root_close();
            hide_main_window(state, env);
        } else {
            // The program ends after this frame.
            finish_before_exit(state, env);
        }
    }
}

// A pinned window's document back to the editor; closed pins dropped.
void handle_pinned_windows(AppState& state, AppEnv& env) {
    for (auto& pin : state.pinned_windows) {
        if (pin->return_to_editor_requested() && pin->has_document()) {
            open_editor_with_document(state, env, pin->take_document());
            show_main_window(state, env);
            // At most one document goes to the editor per frame.
            break;
        }
    }
    // Done after the loop, as erasing inside it would invalidate the iteration.
    std::erase_if(state.pinned_windows, [](const auto& pin) { return pin->closed(); });
}

// An opened file goes to the editor; a failure becomes the status.
void handle_open_file_outcome(AppState& state, AppEnv& env) {
    if (!state.open_file_rx) return;
    auto got = state.open_file_rx->try_recv();
    if (!got.has_value()) return;
    // The receiver is released before the outcome is handled; `got` holds the value on its own.
    // From here on the state no longer counts an open-file request as running.
    state.open_file_rx.reset();
    std::visit(
        [&](auto& outcome) {
            using T = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<T, OpenFileFailed>) {
                state.status = outcome.text;
            } else if constexpr (std::is_same_v<T, OpenFileOpened>) {
                open_loaded_file(state, env, std::move(outcome.file));
            }
        },
        *got.value);
}

// The folder the dialog returned goes into the preferences being edited.
void handle_folder_pick_outcome(AppState& state, AppEnv& env) {
    if (!state.folder_pick_rx) return;
    auto got = state.folder_pick_rx->try_recv();
    if (!got.has_value()) return;
    state.folder_pick_rx.reset();
    // The outcome holds an optional folder, so a dialog that returned none changes nothing. The
    // folder is also dropped if the preferences were closed in the meantime.
    if (*got.value && state.preferences_state) {
        {
            // The preferences window works on the same object, so `working` is touched only under
            // its mutex. The lock ends before the repaint is requested.
            std::lock_guard lock(state.preferences_state->mutex);
            state.preferences_state->working.screenshot_dir = **got.value;
        }
        env.gui.repaint_handle().repaint_of(kPreferencesId);
    }
}

// The settings of a preferences save; the editor's own keys stay as they are.
void adopt_preferences(AppState& state, PreferencesSave& save) {
    Settings next = std::move(save.settings);
    // Must run before the assignment below, while state.settings still holds the current editor
    // values. The window edits a copy taken when it was opened, and the editor may have changed
    // its tool or colour since then.
    keep_editor_owned_keys(next, state.settings);
    state.settings = std::move(next);
}

// The preferences window's messages; returns whether settings were replaced.
bool handle_preferences_messages(AppState& state, AppEnv& env) {
    bool replaced = false;
    // Drains the whole queue. With several saves in one frame the last one wins, and the caller
    // applies the effects once, against the settings from before the first.
    for (;;) {
        auto got = state.preferences_rx.try_recv();
        if (!got.has_value()) break;
        PreferencesMessage& message = *got.value;
        if (auto* save = std::get_if<PreferencesSave>(&message)) {
            adopt_preferences(state, *save);
            replaced = true;
        } else if (std::holds_alternative<PreferencesPickFolder>(message)) {
            // One folder dialog at a time: a request is ignored while another is running or when
            // there is no preferences state to receive the result.
            if (state.folder_pick_rx || !state.preferences_state) continue;
            std::filesystem::path start;
            {
                // The start folder is copied out under the lock, so the dialog's task does not
                // need the shared state.
                std::lock_guard lock(state.preferences_state->mutex);
                start = state.preferences_state->working.screenshot_dir;
            }
            auto [tx, rx] = make_channel<FolderPickOutcome>();
            state.folder_pick_rx = std::move(rx);
            env.tasks.start_folder_picker(std::move(tx), std::move(start), env.gui.repaint_handle());
        } else {
            // What remains is the closing of the window. Dropping the state makes the next opening
            // start from the current settings, and dropping the receiver discards a folder that
            // arrives late.
            state.preferences_open = false;
            state.preferences_state.reset();
            state.folder_pick_rx.reset();
            // Read and cleared in one step, so the remembered visibility is used once. During a
            // capture or a recording the main window stays as it is.
            const bool was_visible = std::exchange(state.main_visible_before_preferences, false);
            if (was_visible && !state.pending_capture && !state.recording) show_main_window(state, env);
        }
    }
    return replaced;
}

// Carries out what replaced settings change (autostart, tray icon, theme, hotkey, triggers)
// and saves them.
void apply_saved_preferences(AppState& state, AppEnv& env, const Settings& old_settings) {
    Settings& settings = state.settings;
    const bool was_on = old_settings.autostart_enabled, now_on = settings.autostart_enabled;
    // An installed copy with autostart on registers it again at every save, even when the setting
    // did not change. If that fails, the old value is put back, so the setting does not claim
    // something that was not done.
    if (was_on != now_on || (now_on && env.services.is_installed_copy())) {
        if (auto done = env.services.set_autostart(now_on); !done) {
            settings.autostart_enabled = was_on;
            state.status = done.error();
        }
    }

    // Compared after the autostart step, so a value that was put back does not count as a change.
    // If it was the only one, nothing is saved and the error stays in the status.
    const KeyChanges changes = compare_settings(old_settings, settings);
    if (!changes.any) return;
    env.gui.repaint_handle().repaint_of(kPreferencesId);
    if (changes.monochrome_icon && state.tray_icon) state.tray_icon->set_monochrome(settings.monochrome_icon);
    if (changes.theme) env.gui.set_theme(theme_choice_from(settings.theme));
    if (changes.hotkey) register_global_hotkey(state);
    state.two_buttons_enabled.set(settings.screenshot_two_buttons_enabled);
    if (auto flag = get_tray_click_flag()) flag->set(settings.screenshot_on_tray_click);
    // A failed save does not undo anything: the new settings stay in force for this run and only
    // the status tells of the failure.
    if (auto saved = env.services.save_settings(settings); !saved) {
        state.status = fmt::format("Не удалось сохранить настройки: {}", saved.error());
    }
}

// The editor's tool, arrow style, line width and colour into the settings, saved.
void write_back_editor_settings(AppState& state, AppEnv& env) {
    std::optional<EditorSettingsUpdate> update;
    {
        // The update is taken out under the lock and the slot left empty, so each one is written
        // once. The lock is released before the file is saved, so the editor need not wait for the
        // disk.
        std::lock_guard lock(state.editor->mutex);
        update = std::exchange(state.editor->state.settings_update, std::nullopt);
    }
    if (!update) return;
    state.settings.last_tool = update->tool_id;
    // An empty arrow style means no new choice, so the stored one is kept.
    if (!update->arrow_style.empty()) state.settings.arrow_style = update->arrow_style;
    state.settings.line_width = update->line_width;
    state.settings.color = update->color;
    if (auto saved = env.services.save_settings(state.settings); !saved) state.status = saved.error();
}

// Width and height of a video, each lowered to an even number.
int32_t even_down(int32_t side) { return side - (side % 2); }

// Prepares the folder and the windows first and starts the recording last. Both failure paths
// bring back the hidden editor and the main window; the second also lifts the exclusion from
// capture.
void start_recording_from(AppState& state, AppEnv& env, PendingCapture& pending, const ScreenRect& area) {
    const Settings& settings = state.settings;
    if (auto made = env.services.create_folders(settings.screenshot_dir); !made) {
        state.status = fmt::format("Не удалось открыть папку сохранения: {}", made.error());
        show_hidden_editor(pending, env);
        show_main_window(state, env);
        return;
    }
    RecordingRequest request;
    request.region = area;
    request.output = settings.screenshot_dir / path_from_utf8(make_timestamped_file_name("Запись", "mp4"));
    // Set before the recording starts, so the main window is left out from the first frame.
    // end_recording lifts it again.
    env.windows.set_excluded_from_capture(env.root, true);
    // Without a tray icon the window stays on screen, so the user can still reach it.
    if (state.tray_icon) hide_main_window(state, env);
    request.show_cursor = settings.show_cursor_in_video;
    request.click_ring.on = settings.show_click_highlight;
    const Rgb ring = parse_color_text(settings.click_highlight_color).value_or(kDefaultRingColor);
    // Packed with red in the lowest byte: the default 255, 235, 59 becomes 0x3BEBFF.
    request.click_ring.color = uint32_t(ring.r) | (uint32_t(ring.g) << 8) | (uint32_t(ring.b) << 16);

    auto started = env.services.start_recording(request, env.gui.repaint_handle());
    if (started) {
        state.recording = std::move(*started);
        // The request above carries the area as selected; only the size in this text is lowered,
        // so 1001 × 701 is shown as 1000 × 700.
        state.status = fmt::format("Область {} × {} px. Нажмите «Начать запись».", even_down(area.width()),
                                   even_down(area.height()));
        return;
    }
    env.windows.set_excluded_from_capture(env.root, false);
    state.status = started.error();
    show_hidden_editor(pending, env);
    show_main_window(state, env);
}

void open_screenshot(AppState& state, AppEnv& env, PendingCapture& pending, CaptureSelected& selected) {
    // Turns screen coordinates into coordinates within the captured image. If the capture starts
    // at x = -1920 and the selection at x = -1800, the selection begins at 120.
    const Rect selection_in_capture{selected.area.x() - pending.area.x(), selected.area.y() - pending.area.y(),
                                    selected.area.width(), selected.area.height()};
    auto document = build_document(
        [&] { return env.services.documents().from_capture(std::move(selected.image), selection_in_capture, pending.area); });
    if (!document) {
        state.status = fmt::format("Не удалось открыть снимок: {}", document.error());
        show_main_window(state, env);
        return;
    }
    open_editor_with_document(state, env, std::move(*document));
    {
        std::lock_guard lock(state.editor->mutex);
        // Handed over only after the document is open, and under the editor's mutex, since the
        // editor window shares this state.
        state.editor->state.presented_tx = pending.presented_tx;
    }
    RepaintHandle repaint = env.gui.repaint_handle();
    repaint.repaint_of(kEditorId);
    // Only the first value is kept. With an editor already open, the main window may have been
    // hidden for it, and a second capture would otherwise record it as not shown.
    if (!state.main_visible_before_editor) state.main_visible_before_editor = pending.main_was_visible;
    if (state.tray_icon) {
        hide_main_window(state, env);
    } else {
        show_main_window(state, env);
    }
    repaint.repaint();
}

// A finished capture: a selection opens the editor or starts a recording; a cancel brings
// back the main window if it was shown; a failure becomes the status.
void handle_capture_outcome(AppState& state, AppEnv& env) {
    if (!state.pending_capture) return;
    env.gui.repaint_handle().repaint_after(kCaptureRepaint);
    auto got = state.pending_capture->outcome_rx.try_recv();
    // Only an empty channel means waiting on. A closed one without a result is turned into a
    // failure below, so the capture cannot stay pending forever.
    if (got.status == RecvStatus::Empty) return;
    CaptureOutcome outcome = got.has_value() ? std::move(*got.value)
                                             : CaptureOutcome{CaptureFailed{"Не удалось завершить захват"}};
    // Moved out and cleared before anything is handled, so the functions called from here see no
    // capture in progress and a new one can begin.
    PendingCapture pending = std::move(*state.pending_capture);
    state.pending_capture.reset();

    auto* selected = std::get_if<CaptureSelected>(&outcome);
    if (selected && pending.mode == CaptureMode::Video) {
        // Checked before any folder is made or window excluded, so a selection that is too small
        // only has to bring the windows back.
        if (selected->area.width() < kMinVideoSide || selected->area.height() < kMinVideoSide) {
            state.status = "Для видео выделите область хотя бы 16 × 16 px";
            show_hidden_editor(pending, env);
            show_main_window(state, env);
        } else {
            start_recording_from(state, env, pending, selected->area);
        }
        return;
    }
    // Video selections have returned by now. For the other outcomes the editor comes back first,
    // and the main window or a new document follows.
    show_hidden_editor(pending, env);
    if (auto* failed = std::get_if<CaptureFailed>(&outcome)) {
        state.status = failed->text;
        show_main_window(state, env);
    } else if (std::holds_alternative<CaptureCancelled>(outcome)) {
        if (pending.main_was_visible) show_main_window(state, env);
    } else {
        open_screenshot(state, env, pending, *selected);
    }
}

// The commands sent since the last frame, in order.
void run_commands(AppState& state, AppEnv& env) {
    // Runs until the channel is empty, so a command sent while another is being carried out is
    // handled in the same frame.
    for (;;) {
        auto got = state.command_rx.try_recv();
        if (!got.has_value()) break;
        dispatch_command(state, *got.value, env);
    }
}

std::string display_file_name(const std::filesystem::path& path) {
    // A path ending in a separator has no file name; the whole path is shown then.
    const std::filesystem::path name = path.filename();
    return path_to_display(name.empty() ? path : name);
}

// The recording's end: its handle released, and its outcome in the status. "Открыть запись"
// opens the file the status names.
void end_recording(AppState& state, AppEnv& env, std::optional<RecordingOutcome> ended) {
    // `ended` is a copy of its own, so the outcome outlives the handle released here. Without an
    // outcome the status keeps its text, but the handle and the exclusion from capture are still
    // cleared.
    state.recording.reset();
    env.windows.set_excluded_from_capture(env.root, false);
    if (!ended) return;
    std::visit(
        [&](auto& outcome) {
            using T = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<T, RecordingSaved>) {
                state.last_recording = outcome.path;
                state.status = fmt::format("Видео сохранено · {}", display_file_name(outcome.path));
            } else if constexpr (std::is_same_v<T, RecordingCancelled>) {
                state.status = "Запись отменена";
            } else {
                // A recording that failed may still have left a file; only then does it replace
                // the last recording.
                if (outcome.kept) state.last_recording = *outcome.kept;
                state.status = outcome.text;
            }
        },
        *ended);
}

// A recording that ended on its own or by the user: its outcome in the status, and the main
// window back.
void handle_recording_outcome(AppState& state, AppEnv& env) {
    if (!state.recording) return;
    auto got = state.recording->poll_outcome();
    if (!got.has_value()) {
        // Still recording: another look in 250 ms.
        env.gui.repaint_handle().repaint_after(kRecordingRepaint);
        return;
    }
    end_recording(state, env, std::move(got.value));
    show_main_window(state, env);
}

// Each pin request moves the editor's document into a new pinned window and closes the editor.
void handle_pin_requests(AppState& state, AppEnv& env) {
    for (;;) {
        auto got = state.pin_request_rx.try_recv();
        if (!got.has_value()) break;
        // Held for the whole turn, so the document cannot change between being rendered and being
        // moved. close_editor below is given the data already locked.
        std::lock_guard lock(state.editor->mutex);
        EditorShared& editor = state.editor->state;
        if (!editor.document) continue;
        auto pin = env.services.create_pin_window(env.services.documents().rendered_image(*editor.document),
                                                  env.gui.repaint_handle());
        // On failure the document has not been moved yet and stays in the editor, which shows the
        // message.
        if (!pin) {
            editor.status = "Не удалось закрепить изображение";
            continue;
        }
        // The document moves into the pin before the editor closes, so closing keeps it.
        (*pin)->set_document(std::exchange(editor.document, nullptr));
        EditorContext context{env.services.editor_platform(), env.gui.repaint_handle()};
        close_editor(editor, context);
        state.pinned_windows.push_back(std::move(*pin));
    }
}

EditorWindowInput editor_window_input(AppState& state, AppEnv& env) {
    return EditorWindowInput{state.editor, &env.services.editor_platform(), env.gui.repaint_handle()};
}

// What one locked look at the editor found; the later steps of the frame use it without asking
// again.
struct EditorView {
    bool has_document = false;
    std::optional<ScreenRect> capture_area;
};

// The editor window while there is a document (over the captured area for a screenshot);
// without one, the main window comes back if it was shown before the editor.
EditorView show_editor(AppState& state, AppEnv& env) {
    EditorView view;
    {
        std::lock_guard lock(state.editor->mutex);
        EditorShared& editor = state.editor->state;
        // Refreshed every frame, so saved preferences reach an open editor. The editor's own
        // changes were taken over earlier in the frame by write_back_editor_settings, so this copy
        // already contains them.
        editor.settings = state.settings;
        view.has_document = editor.document != nullptr;
        if (view.has_document) view.capture_area = env.services.documents().capture_area(*editor.document);
    }
    if (!view.has_document) {
        // The remembered visibility is cleared even when a recording keeps the window from
        // showing, as handle_recording_outcome brings it back at the end anyway.
        if (state.main_visible_before_editor.value_or(false) && !state.recording) show_main_window(state, env);
        state.main_visible_before_editor.reset();
        return view;
    }
    // The document is kept during a recording, but its window is not asked for until the recording
    // is over.
    if (state.recording) return view;

    ViewportSpec window_options;
    window_options.id = std::string(kEditorId);
    window_options.title = kEditorTitle;
    window_options.inner_size = {1000, 680};
    window_options.min_inner_size = {500, 300};
    window_options.resizable = true;
    window_options.transparent = true;
    window_options.decorations = false;
    if (view.capture_area) {
        const ScreenRect& area = *view.capture_area;
        // The area is in screen pixels and the window in scaled units, using the scale at the
        // area's top left corner. At 1.5, an area at x = 300 and 1200 wide gives a window at 200,
        // 800 wide.
        const float s = env.windows.dpi_scale_at(area.x(), area.y());
        window_options.position_in_screen = PointF{float(area.x()) / s, float(area.y()) / s};
        window_options.inner_size = {float(area.width()) / s, float(area.height()) / s};
    }
    // The input is captured by value, so the callback does not refer to locals of this function.
    // Without a registered body the window stays empty.
    env.gui.show_viewport(window_options, [input = editor_window_input(state, env)](ViewportFrame& frame) {
        if (auto& body = secondary_windows().editor) body(frame, input);
    });
    return view;
}

// The text-recognition window while the editor has recognised text.
void show_ocr(AppState& state, AppEnv& env, const EditorView& view) {
    bool has_text = false;
    {
        std::lock_guard lock(state.editor->mutex);
        has_text = state.editor->state.recognized_text.has_value();
    }
    // Recognised text alone is not enough: once the document is gone, the window is no longer
    // asked for.
    if (!has_text || !view.has_document) return;
    ViewportSpec window_options;
    window_options.id = std::string(kOcrId);
    window_options.title = "Распознавание текста — Zelmot";
    window_options.inner_size = {570, 420};
    window_options.min_inner_size = {420, 320};
    env.gui.show_viewport(window_options, [input = editor_window_input(state, env)](ViewportFrame& frame) {
        if (auto& body = secondary_windows().ocr) body(frame, input);
    });
}

// The installer counts as well as the version, so an installer that appears later for a known
// version is announced again.
bool same_announcement(const std::optional<UpdateInfo>& held, const UpdateInfo& fresh) {
    return held && held->version == fresh.version && held->installer == fresh.installer;
}

// A finished update check becomes the update status; a newly announced version asks for the
// about window to open again.
void handle_update_check_outcome(AppState& state) {
    if (!state.update_check_rx) return;
    auto got = state.update_check_rx->try_recv();
    if (got.status == RecvStatus::Empty) return;
    // Released before the outcome is read, so the about window, built later in this frame, no
    // longer shows a check as running.
    state.update_check_rx.reset();
    if (got.closed()) {
        state.update_status = "Проверка обновлений прервана";
        return;
    }
    std::visit(
        [&](auto& outcome) {
            using T = std::decay_t<decltype(outcome)>;
            if constexpr (std::is_same_v<T, UpdateCheckFailed>) {
                state.update_status = fmt::format("Не удалось проверить обновления: {}", outcome.text);
            } else if constexpr (std::is_same_v<T, UpdateAvailable>) {
                state.update_status = fmt::format("Доступна версия {}", outcome.info.version);
                // Has to be worked out before update_info is overwritten on the next line, or each
                // announcement would look like one already known.
                state.about_reopen_requested = !same_announcement(state.update_info, outcome.info) && !state.about_open;
                state.update_info = std::move(outcome.info);
            } else {
                state.update_status = "Установлена актуальная версия";
                // Withdraws a reopening that is still waiting, since there is nothing left to
                // announce.
                state.about_reopen_requested = false;
                state.update_info.reset();
            }
        },
        *got.value);
}

// A downloaded installer is started, and the program quits for it, unless work is still open.
void handle_update_download_outcome(AppState& state, AppEnv& env) {
    if (!state.update_download_rx) return;
    auto got = state.update_download_rx->try_recv();
    if (got.status == RecvStatus::Empty) return;
    state.update_download_rx.reset();
    if (got.closed()) {
        state.update_status = "Загрузка обновления прервана";
        return;
    }
    if (auto* failed = std::get_if<UpdateDownloadFailed>(&*got.value)) {
        state.update_status = fmt::format("Не удалось скачать обновление: {}", failed->text);
        return;
    }
    auto installer = std::move(std::get<UpdateDownloaded>(*got.value).installer);
    // Tested only now, because a recording or a document may have been opened while the download
    // was running.
    if (is_busy(state)) {
        state.update_status = "Завершите запись и закройте открытые снимки и настройки";
        return;  // releasing the installer deletes its file
    }
    auto started = env.services.start_installer(std::move(installer), env.root);
    if (!started) {
        state.update_status = fmt::format("Не удалось запустить установщик: {}", started.error());
        return;
    }
    // The result of a successful start decides whether the program quits.
    if (*started) dispatch_command(state, command(AppCommandTag::Quit), env);
    state.update_status = "Установщик запущен";
}

// The about window opened again for a new version when nothing else is going on, and the
// about and preferences windows while they are open.
void show_about_and_preferences(AppState& state, AppEnv& env, const EditorView& view) {
    // The request stays set until every condition holds, so the reopening is put off by a capture
    // or an open document, not lost.
    if (!view.has_document && state.about_reopen_requested && !state.pending_capture && !state.recording &&
        !state.open_file_rx && !state.preferences_open) {
        state.about_reopen_requested = false;
        open_about_window(state, env);
    }
    if (state.about_open) {
        ViewportSpec window_options;
        window_options.id = kAboutId;
        window_options.title = "О программе — Zelmot";
        window_options.inner_size = {450, 410};
        window_options.min_inner_size = {420, 385};
        AboutWindowInput input;
        input.commands = state.command_tx;
        input.update_status = state.update_status;
        // Being told of a version does not suffice; there must also be an installer for it.
        input.install_possible = state.update_info && state.update_info->installer.has_value();
        input.update_task_running = state.update_check_rx || state.update_download_rx;
        input.repaint = env.gui.repaint_handle();
        env.gui.show_viewport(window_options, [input = std::move(input)](ViewportFrame& frame) {
            if (auto& body = secondary_windows().about) body(frame, input);
        });
    }
    if (state.preferences_open) {
        // The working copy is made once per opening and kept until the closing message, so edits
        // last from frame to frame and reach state.settings only through a save.
        if (!state.preferences_state) {
            state.preferences_state = std::make_shared<PreferencesState>();
            state.preferences_state->working = state.settings;
        }
        ViewportSpec window_options;
        window_options.id = kPreferencesId;
        window_options.title = "Настройки — Zelmot";
        window_options.inner_size = {580, 650};
        window_options.min_inner_size = {420, 400};
        PreferencesWindowInput input;
        input.messages = state.preferences_tx;
        input.preferences = state.preferences_state;
        input.folder_pick_running = state.folder_pick_rx.has_value();
        input.system_dark = env.gui.system_dark_look();
        input.repaint = env.gui.repaint_handle();
        env.gui.show_viewport(window_options, [input = std::move(input)](ViewportFrame& frame) {
            if (auto& body = secondary_windows().preferences) body(frame, input);
        });
    }
}

}  // namespace

// Does the work that would otherwise wait for a later frame: queued preferences, the editor's
// settings and a running recording. Preferences come first, as in the normal frame.
void finish_before_exit(AppState& state, AppEnv& env) {
    bool replaced = false;
    const Settings old_settings = state.settings;
    for (;;) {
        auto got = state.preferences_rx.try_recv();
        if (!got.has_value()) break;
        // Only saves matter now; requests for a folder and closing messages are taken out and
        // dropped.
        if (auto* save = std::get_if<PreferencesSave>(&*got.value)) {
            adopt_preferences(state, *save);
            replaced = true;
        }
    }
    if (replaced) apply_saved_preferences(state, env, old_settings);
    write_back_editor_settings(state, env);

    // finish() runs while the handle still exists; its outcome is then passed on by value, and
    // end_recording releases the handle.
    if (state.recording) end_recording(state, env, state.recording->finish().value);
}

// The order matters. Saved preferences are applied before the editor's changes are written and
// copied back to it. Captures, commands and pins come before show_editor, so it sees this frame's
// document or its absence. Update results come before the about window, which shows their text.
void run_app_frame(AppState& state, AppEnv& env) {
    handle_root_window(state, env);
    handle_pinned_windows(state, env);
    handle_open_file_outcome(state, env);
    handle_folder_pick_outcome(state, env);
    const Settings old_settings = state.settings;
    if (handle_preferences_messages(state, env)) apply_saved_preferences(state, env, old_settings);
    write_back_editor_settings(state, env);
    handle_capture_outcome(state, env);
    run_commands(state, env);
    handle_recording_outcome(state, env);
    handle_pin_requests(state, env);
    const EditorView view = show_editor(state, env);
    show_ocr(state, env, view);
    handle_update_check_outcome(state);
    handle_update_download_outcome(state, env);
    show_about_and_preferences(state, env, view);
}

}  // namespace zelmot
