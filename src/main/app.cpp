// The application record: creation step by step, release in declared order, and the small
// operations shared by the frame and the dispatcher (hotkey registration, opening files).
#include <fmt/format.h>

#include <new>

#include "main/app_state.h"
#include "host/gui_memory.h"
#include "main/opened_file.h"

namespace zelmot {

// Builds the application record, tears it down, and holds small operations that startup and later
// frames share. create_app loads the settings first, since the following steps read them, connects
// the tray, hotkey and mouse-chord sources to one command channel, and opens an initial file only
// once the editor box exists. Documents reach the editor through open_editor_with_document, which
// swaps them in under the editor's mutex. gui_memory and secondary_windows are function-local
// statics, built on first use and shared by their callers.
GuiMemory& gui_memory() {
    static GuiMemory memory;
    return memory;
}

SecondaryWindows& secondary_windows() {
    static SecondaryWindows windows;
    return windows;
}

// An empty or unknown theme name falls back to FollowSystem.
ThemeChoice theme_choice_from(std::string_view theme) {
    if (theme == "dark") return ThemeChoice::Dark;
    if (theme == "light") return ThemeChoice::Light;
    return ThemeChoice::FollowSystem;
}

void store_tray_click_flag(SharedFlag flag) { gui_memory().put(kTrayClickId, std::move(flag)); }

// Gives nullopt until create_app has stored the flag. apply_saved_preferences calls set on the
// returned copy, so it relies on copies of a SharedFlag sharing one value.
std::optional<SharedFlag> get_tray_click_flag() {
    if (SharedFlag* flag = gui_memory().get<SharedFlag>(kTrayClickId)) return *flag;
    return std::nullopt;
}

std::unique_ptr<AppState> create_app(AppEnv& env, std::optional<std::filesystem::path> initial_file) {
    auto state = std::make_unique<AppState>();
    AppState& s = *state;
    RepaintHandle repaint = env.gui.repaint_handle();

    s.settings = env.services.load_settings();
    env.gui.set_theme(theme_choice_from(s.settings.theme));

    auto [command_tx, command_rx] = make_channel<AppCommand>();
    s.command_tx = std::move(command_tx);
    s.command_rx = std::move(command_rx);

    s.tray_icon = env.services.create_tray_icon(s.settings.monochrome_icon);

    SharedFlag tray_click(s.settings.screenshot_on_tray_click);
    env.services.install_tray_handler(s.command_tx, repaint, tray_click);

    s.capture_busy = SharedFlag(false);
    env.services.install_hotkey_handler(s.command_tx, s.capture_busy, repaint);

    s.two_buttons_enabled = SharedFlag(s.settings.screenshot_two_buttons_enabled);
    s.mouse_chord_stop = SharedFlag(false);
    std::thread chord = env.services.start_mouse_chord_thread(s.command_tx, s.mouse_chord_stop,
                                                               s.two_buttons_enabled, s.capture_busy, repaint);
    if (chord.joinable()) s.mouse_chord_thread = std::move(chord);

    auto [pin_tx, pin_rx] = make_channel<PinRequest>();
    s.pin_request_rx = std::move(pin_rx);
    s.editor = std::make_shared<EditorSharedBox>();
    s.editor->state.pin_request_tx = std::move(pin_tx);
    s.editor->state.settings = s.settings;

    auto [prefs_tx, prefs_rx] = make_channel<PreferencesMessage>();
    s.preferences_tx = std::move(prefs_tx);
    s.preferences_rx = std::move(prefs_rx);

    s.hotkey_manager = env.services.create_hotkey_registry();

    // The ready text goes in before the steps below, so that a hotkey, autostart or file error
    // they write is not overwritten by it.
    s.status = kReadyStatus;
    // Starting hidden requires a tray icon, and a file given at startup keeps the window visible.
    s.start_hidden = s.tray_icon != nullptr && s.settings.start_minimized && !initial_file;

    register_global_hotkey(s);

    if (s.settings.autostart_enabled && env.services.is_installed_copy()) {
        if (auto done = env.services.set_autostart(true); !done) s.status = done.error();
    }

    start_update_check(s, env);

    if (initial_file) {
        auto loaded = load_opened_file(*initial_file);
        if (!loaded) {
            s.status = fmt::format("Не удалось открыть файл: {}", loaded.error());
        } else {
            open_loaded_file(s, env, std::move(*loaded));
        }
    }

    store_tray_click_flag(tray_click);
    return state;
}

AppState::~AppState() {
    // The stop flag is set before the join, which would otherwise wait for a thread that was never
    // told to end. The join is needed because destroying a joinable std::thread terminates the
    // program.
    mouse_chord_stop.set(true);
    if (mouse_chord_thread && mouse_chord_thread->joinable()) mouse_chord_thread->join();
    mouse_chord_thread.reset();

    preferences_tx.reset();
    preferences_rx.reset();
    open_file_rx.reset();
    last_recording.reset();
    folder_pick_rx.reset();
    preferences_state.reset();
    update_check_rx.reset();
    update_download_rx.reset();
    update_info.reset();
    editor.reset();
    pin_request_rx.reset();
    pinned_windows.clear();
    recording.reset();
    tray_icon.reset();
    command_tx.reset();
    hotkey_manager.reset();
    command_rx.reset();
    pending_capture.reset();
    registered_hotkey.reset();
}

void register_global_hotkey(AppState& state) {
    if (state.hotkey_manager) {
        // The exchange empties the record first, so a disabled setting or a failed registration
        // leaves registered_hotkey empty.
        if (auto old = std::exchange(state.registered_hotkey, std::nullopt)) {
            state.hotkey_manager->unregister(*old);
        }
        if (!state.settings.screenshot_hotkey_enabled) return;
        if (auto hotkey = state.hotkey_manager->register_combo(state.settings.screenshot_hotkey_combo)) {
            state.registered_hotkey = *hotkey;
        } else {
            state.status = "Не удалось зарегистрировать глобальную клавишу";
        }
        return;
    }
    if (state.settings.screenshot_hotkey_enabled) state.status = "Глобальные клавиши недоступны";
}

void open_loaded_file(AppState& state, AppEnv& env, OpenedFile file) {
    if (auto* video = std::get_if<OpenedVideo>(&file)) {
        if (auto opened = env.services.open_with_shell(video->path); !opened) state.status = opened.error();
        return;
    }
    // A video has already returned above; std::get would throw if the variant still held one here.
    auto& image = std::get<OpenedImage>(file);
    auto document = build_document([&] { return env.services.documents().from_file(std::move(image.image)); });
    if (!document) {
        state.status = fmt::format("Не удалось открыть файл: {}", document.error());
        return;
    }
    open_editor_with_document(state, env, std::move(*document));
}

// Only std::bad_alloc becomes an error text; other exceptions pass through to the caller.
std::expected<DocumentPtr, std::string> build_document(const std::function<std::expected<DocumentPtr, std::string>()>& build) {
    try {
        return build();
    } catch (const std::bad_alloc&) {
        return std::unexpected(kOutOfMemoryText);
    }
}

// Locks the editor's mutex itself, so callers must not hold it. A null document skips
// apply_settings but still replaces the current one.
void open_editor_with_document(AppState& state, AppEnv& env, DocumentPtr document) {
    if (document) env.services.documents().apply_settings(*document, state.settings);
    std::lock_guard lock(state.editor->mutex);
    EditorShared& editor = state.editor->state;
    editor.drag_outline.reset();
    editor.color_picker.reset();
    editor.document = std::move(document);
    editor.just_opened = true;
    editor.status.clear();
    // Dropping these receivers cuts off save and recognition results that belong to the previous
    // document.
    editor.save_rx.reset();
    editor.recognition_rx.reset();
    editor.window_shape.clear();
    editor.recognized_text.reset();
}

}  // namespace zelmot
