// Fakes of the platform interfaces, so that the application logic runs natively.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <new>
#include <vector>

#include "base/editor_presented.h"
#include "support/editor_fakes.h"
#include "main/app_state.h"

namespace zelmot::test {

// Answers the application from plain fields that a test sets, and keeps what it was asked to do.
// The lists and counters grow through the whole test, except viewports, which AppBed::frame
// empties before each frame.
struct FakeGui final : GuiHost {
    bool close_request = false;
    bool cancelled = false;
    int close_root_calls = 0;
    bool dark = false;
    std::optional<ThemeChoice> theme;
    std::vector<std::pair<std::string, bool>> visibility;
    std::vector<std::string> focused;
    // Holds the windows of the latest frame only, so shows() tells whether a window was shown in
    // that frame, not whether it ever was.
    std::vector<ViewportSpec> viewports;
    // One recorder for every handle that repaint_handle() gives out, so requests made through
    // different handles land in one list.
    std::shared_ptr<FakeRepaints> repaints = std::make_shared<FakeRepaints>();

    bool root_close_requested() const override { return close_request; }
    void cancel_root_close() override { cancelled = true; }
    void close_root() override { ++close_root_calls; }
    void set_visible(std::string_view id, bool visible) override { visibility.emplace_back(id, visible); }
    void focus(std::string_view id) override { focused.emplace_back(id); }
    // The callback is dropped uncalled: the body of the window never runs here, and only its
    // options can be checked.
    void show_viewport(const ViewportSpec& window_options, ViewportCallback) override { viewports.push_back(window_options); }
    bool dark_look() const override { return dark; }
    void set_theme(ThemeChoice choice) override { theme = choice; }
    RepaintHandle repaint_handle() const override { return RepaintHandle(repaints); }

    bool shows(std::string_view id) const {
        for (auto& v : viewports) {
            if (v.id == id) return true;
        }
        return false;
    }
};

// A made-up value that serves as a map key and for comparison, and must differ from kEditorWindow.
inline NativeWindow kRoot = reinterpret_cast<NativeWindow>(0x100);

struct FakeWindows final : WindowOps {
    // A window missing from the map counts as hidden, so only the root is visible at the start.
    std::map<NativeWindow, bool> visible{{kRoot, true}};
    bool minimized = false;
    std::optional<NativeWindow> editor;
    std::vector<std::pair<NativeWindow, ShowCommand>> shows;
    bool excluded = false;
    int transitions_disabled = 0;
    int instant_hides = 0;
    ScreenRect area{0, 0, 1920, 1080};
    float scale = 1.0f;

    bool is_visible(NativeWindow w) const override {
        // Looks the window up with find, since operator[] would add an entry for each unknown
        // window and is not available in a const method.
        auto it = visible.find(w);
        return it != visible.end() && it->second;
    }
    bool is_minimized(NativeWindow) const override { return minimized; }
    void show(NativeWindow w, ShowCommand c) override {
        shows.emplace_back(w, c);
        // Every command but Hide makes the window visible, also one the map did not hold yet. The
        // minimized field stays as the test set it, whatever the command.
        visible[w] = c != ShowCommand::Hide;
    }
    void set_foreground(NativeWindow) override {}
    void disable_transitions(NativeWindow) override { ++transitions_disabled; }
    void set_excluded_from_capture(NativeWindow, bool e) override { excluded = e; }
    std::optional<NativeWindow> find_editor_window() const override { return editor; }
    void hide_window_instantly() override { ++instant_hides; }
    // The answer for all screens is fixed and starts at -1920, so callers meet negative
    // coordinates; the other answer is the area field, which a test may change.
    ScreenRect capture_area(bool all) const override { return all ? ScreenRect{-1920, 0, 3840, 1080} : area; }
    // The point is ignored: one scale holds for the whole desktop.
    float dpi_scale_at(int32_t, int32_t) const override { return scale; }
};

// Starts no worker. Each call stores the sender it was given, and the test plays the worker by
// sending an outcome through it. Senders stay in call order, so the last one belongs to the latest
// start.
struct FakeTasks final : TaskLauncher {
    std::vector<Sender<CaptureOutcome>> selections;
    std::vector<ScreenRect> selection_areas;
    std::vector<Sender<UpdateCheckOutcome>> checks;
    std::vector<Sender<UpdateDownloadOutcome>> downloads;
    std::vector<Sender<FolderPickOutcome>> folder_picks;
    std::vector<std::filesystem::path> folder_starts;
    std::vector<Sender<OpenFileOutcome>> open_files;
    std::vector<std::optional<std::string>> tray_menus;

    // Both lists grow together, so an index names the same call in each. The receiver is not kept
    // and ends with the call, so what the application sends to it cannot be checked here.
    void start_region_selection(Sender<CaptureOutcome> tx, Receiver<EditorPresented>, RepaintHandle, SharedFlag,
                                ScreenRect area, CaptureMode) override {
        selections.push_back(std::move(tx));
        selection_areas.push_back(area);
    }
    void start_tray_menu(CommandSender, RepaintHandle, std::optional<std::string> label, int32_t, int32_t, bool,
                         bool) override {
        // A menu without a label is stored as an empty optional, so the size of the list still
        // counts every opening.
        tray_menus.push_back(std::move(label));
    }
    void start_update_check(Sender<UpdateCheckOutcome> tx, RepaintHandle) override { checks.push_back(std::move(tx)); }
    void start_update_download(Sender<UpdateDownloadOutcome> tx, UpdateInfo, RepaintHandle) override {
        downloads.push_back(std::move(tx));
    }
    void start_open_file(Sender<OpenFileOutcome> tx, std::filesystem::path, RepaintHandle, bool) override {
        open_files.push_back(std::move(tx));
    }
    void start_folder_picker(Sender<FolderPickOutcome> tx, std::filesystem::path start, RepaintHandle) override {
        folder_picks.push_back(std::move(tx));
        // Stored under the same index as the sender in folder_picks.
        folder_starts.push_back(std::move(start));
    }
};

struct FakeTray final : TrayIcon {
    // Points to the list in FakeServices, which outlives the icon, so a test can still read the
    // log after the application has dropped its tray icon.
    std::vector<bool>* images;
    explicit FakeTray(std::vector<bool>* log) : images(log) {}
    void set_monochrome(bool m) override { images->push_back(m); }
};

struct FakeHotkeys final : HotkeyRegistry {
    // Copied when the registry is made: changing hotkey_fails in the services later has no effect
    // on a registry that already exists.
    bool fail = false;
    std::vector<std::string>* registered;
    explicit FakeHotkeys(std::vector<std::string>* log, bool failing) : fail(failing), registered(log) {}
    std::expected<RegisteredHotkey, std::string> register_combo(std::string_view combo) override {
        // Fails before the log is touched, so the log names accepted combinations only.
        if (fail) return std::unexpected("no");
        registered->emplace_back(combo);
        // Every success returns the same values, so two registrations cannot be told apart by
        // them.
        return RegisteredHotkey{1, 2, 3};
    }
    // Leaves the log alone: it is the history of registrations, not the set in force now.
    void unregister(const RegisteredHotkey&) override {}
};

struct FakeRecording final : RecordingHandle {
    // The other end of recording_tx in FakeServices; an outcome sent there is what poll_outcome()
    // and finish() hand over.
    Receiver<RecordingOutcome> rx;
    SharedFlag stop;
    std::optional<std::chrono::steady_clock::time_point> started;
    std::function<void()> on_finish;  // the worker's last steps, before finish() returns
    int* finishes = nullptr;          // kept by the services: the handle goes with the recording
    RecvResult<RecordingOutcome> poll_outcome() override { return rx.try_recv(); }
    RecvResult<RecordingOutcome> finish() override {
        // The counter must be set before this call; FakeServices::start_recording does so for each
        // handle it makes.
        ++*finishes;
        stop.set(true);
        // Runs after the stop flag is set and before the channel is read. The callback therefore
        // sees a requested stop, and an outcome it sends is returned by this same finish(), which
        // does not wait for one.
        if (on_finish) on_finish();
        return rx.try_recv();
    }
    void request_stop() override { stop.set(true); }
    bool stop_requested() const override { return stop.get(); }
    std::optional<std::chrono::steady_clock::time_point> start_time() const override { return started; }
};

struct FakePin final : PinnedWindow {
    DocumentPtr document;
    bool give_back = false;
    bool is_closed = false;
    bool return_to_editor_requested() const override { return give_back; }
    // Leaves null behind, so has_document() turns false and a second take returns null until
    // set_document() is called. The give_back field is not changed.
    DocumentPtr take_document() override { return std::exchange(document, nullptr); }
    void set_document(DocumentPtr d) override { document = std::move(d); }
    bool has_document() const override { return document != nullptr; }
    bool closed() const override { return is_closed; }
};

// The object that really stands behind every EditorDocument pointer made by FakeDocuments. Such a
// pointer may be passed around but must be read only through the casts here.
struct FakeDoc {
    RgbaBitmap image;
    ScreenRect selection;
    // Set for a document made from a capture and empty for one made from a file.
    std::optional<ScreenRect> area;
    std::string tool;
};

// Works only on a non-null pointer that came from FakeDocuments::wrap; a real document would be
// misread.
inline FakeDoc& fake_doc(const DocumentPtr& doc) { return *reinterpret_cast<FakeDoc*>(doc.get()); }

struct FakeDocuments final : DocumentOps {
    static DocumentPtr wrap(std::shared_ptr<FakeDoc> doc) {
        auto* raw = reinterpret_cast<EditorDocument*>(doc.get());
        // Shares ownership with the FakeDoc while pointing at it under the other type, so the last
        // release destroys a FakeDoc. The raw pointer is taken beforehand because doc is empty
        // after the move.
        return DocumentPtr(std::move(doc), raw);
    }
    bool out_of_memory = false;  // every build throws as an allocation that failed

    std::expected<DocumentPtr, std::string> from_capture(RgbaBitmap image, Rect selection_in_capture,
                                                         ScreenRect area) override {
        // Checked ahead of the selection, so the exception wins over the error when a test sets up
        // both.
        if (out_of_memory) throw std::bad_alloc();
        if (selection_in_capture.width() <= 0) return std::unexpected("пустое выделение");
        return wrap(std::make_shared<FakeDoc>(FakeDoc{std::move(image), selection_in_capture, area, {}}));
    }
    std::expected<DocumentPtr, std::string> from_file(RgbaBitmap image) override {
        if (out_of_memory) throw std::bad_alloc();
        if (image.empty()) return std::unexpected("изображение пустое");
        return wrap(std::make_shared<FakeDoc>(FakeDoc{std::move(image), {}, std::nullopt, {}}));
    }
    void apply_settings(EditorDocument& d, const Settings& s) override {
        // The tool alone is carried over, which is enough for a test to see that settings reached
        // the document.
        reinterpret_cast<FakeDoc&>(d).tool = s.last_tool;
    }
    std::optional<ScreenRect> capture_area(const EditorDocument& d) const override {
        return reinterpret_cast<const FakeDoc&>(d).area;
    }
    // Returns the whole stored image as it is: the selection does not crop it.
    RgbaBitmap rendered_image(const EditorDocument& d) const override { return reinterpret_cast<const FakeDoc&>(d).image; }
};

// Makes the other fakes and hands them pointers to its own lists, so their logs outlive them.
// Fields read by a factory, such as tray or hotkey_fails, must be set before the application calls
// it.
struct FakeServices final : AppServices {
    bool tray = true;
    std::vector<bool> tray_images;
    bool hotkey_registry = true;
    bool hotkey_fails = false;
    std::vector<std::string> hotkeys;
    bool installed = false;
    std::optional<std::string> autostart_error;
    std::vector<bool> autostart_calls;
    Settings loaded = make_default_settings();
    std::optional<std::string> save_error;
    std::vector<Settings> saved;
    std::vector<std::filesystem::path> shell_opened;
    std::optional<std::string> folders_error;
    std::optional<std::string> recording_error;
    std::vector<RecordingRequest> recordings;
    Sender<RecordingOutcome> recording_tx;
    FakeRecording* recording = nullptr;  // until the application releases it
    int recording_finishes = 0;
    std::optional<std::expected<bool, std::string>> installer_result;
    int installers_started = 0;
    FakeDocuments docs;
    FakeEditorPlatform editor;
    bool pin_fails = false;
    std::vector<RgbaBitmap> pin_images;
    std::vector<FakePin*> pins;  // owned by the application's list

    std::unique_ptr<TrayIcon> create_tray_icon(bool) override {
        // Null stands for a desktop where no icon could be made.
        return tray ? std::make_unique<FakeTray>(&tray_images) : nullptr;
    }
    void install_tray_handler(CommandSender, RepaintHandle, SharedFlag) override {}
    std::unique_ptr<HotkeyRegistry> create_hotkey_registry() override {
        return hotkey_registry ? std::make_unique<FakeHotkeys>(&hotkeys, hotkey_fails) : nullptr;
    }
    void install_hotkey_handler(CommandSender, SharedFlag, RepaintHandle) override {}
    std::thread start_mouse_chord_thread(CommandSender, SharedFlag stop, SharedFlag, SharedFlag, RepaintHandle) override {
        // A real thread, so the caller has something to join. It holds its own copy of the flag
        // and looks at it every millisecond; a join before stop is set would never return.
        return std::thread([stop] {
            while (!stop.get()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    std::expected<void, std::string> set_autostart(bool on) override {
        // Recorded ahead of the error, so a refused call is counted too.
        autostart_calls.push_back(on);
        if (autostart_error) return std::unexpected(*autostart_error);
        return {};
    }
    bool is_installed_copy() override { return installed; }
    Settings load_settings() override { return loaded; }
    std::expected<void, std::string> save_settings(const Settings& s) override {
        // A failed save is recorded as well. The loaded field is not updated, so load_settings()
        // keeps returning what the test put there.
        saved.push_back(s);
        if (save_error) return std::unexpected(*save_error);
        return {};
    }
    std::expected<void, std::string> open_with_shell(const std::filesystem::path& p) override {
        shell_opened.push_back(p);
        return {};
    }
    std::expected<void, std::string> create_folders(const std::filesystem::path&) override {
        if (folders_error) return std::unexpected(*folders_error);
        return {};
    }
    std::expected<std::unique_ptr<RecordingHandle>, std::string> start_recording(const RecordingRequest& r,
                                                                                 RepaintHandle) override {
        // A refused start still adds its request here, while recording and recording_tx keep the
        // values of the start before it.
        recordings.push_back(r);
        if (recording_error) return std::unexpected(*recording_error);
        auto [tx, rx] = make_channel<RecordingOutcome>();
        recording_tx = std::move(tx);
        auto handle = std::make_unique<FakeRecording>();
        handle->rx = std::move(rx);
        handle->finishes = &recording_finishes;
        // Taken before ownership goes to the caller, so that the test can still set on_finish or
        // started on the handle.
        recording = handle.get();
        return handle;
    }
    std::expected<bool, std::string> start_installer(std::shared_ptr<DownloadedInstaller>, NativeWindow) override {
        ++installers_started;
        // Left unset, the result is a success holding false, not an error; a test that wants an
        // error stores an unexpected value in the field.
        return installer_result.value_or(false);
    }
    std::expected<std::unique_ptr<PinnedWindow>, std::string> create_pin_window(RgbaBitmap image, RepaintHandle) override {
        // Kept even when the pin then fails, so this list can be longer than pins. The new pin
        // itself holds no document until set_document() gives it one.
        pin_images.push_back(image);
        if (pin_fails) return std::unexpected("no pins");
        auto pin = std::make_unique<FakePin>();
        pins.push_back(pin.get());
        return pin;
    }
    DocumentOps& documents() override { return docs; }
    EditorPlatform& editor_platform() override { return editor; }
};

// The fakes wired together, with the application created from them.
struct AppBed {
    // The order of members matters: env is built from the fakes above it, and state comes last, so
    // it is destroyed first, while the lists that its tray icon and hotkeys write to still exist.
    FakeGui gui;
    FakeWindows windows;
    FakeTasks tasks;
    FakeServices services;
    AppEnv env{gui, windows, tasks, services, kRoot};
    std::unique_ptr<AppState> state;

    // Must come before frame() and send(), which both use state without a check.
    void create(std::optional<std::filesystem::path> initial_file = std::nullopt) {
        state = create_app(env, std::move(initial_file));
    }
    void frame() {
        // Emptied before the run and not after it, so that the test can look at the windows of the
        // frame just run.
        gui.viewports.clear();
        run_app_frame(*state, env);
        // A close request lasts one frame, like a single click on the close button; to ask again,
        // the test sets it again.
        gui.close_request = false;
    }
    void send(AppCommandTag tag) { state->command_tx.send(command(tag)); }
};

}  // namespace zelmot::test
