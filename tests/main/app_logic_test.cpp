/*
 * Runs the application's logic against fake windows, services and workers, with no real window,
 * file dialog or download. A typical test sets up the fakes, calls create(), then queues a command
 * or sends a worker's outcome through a channel and runs frame(), where the application takes it.
 * The results are read from AppState and from what the fakes recorded. Some tests call
 * begin_capture(), dispatch_command() or finish_before_exit() directly, which act at once without
 * a frame. Fakes that influence start-up have to be set before create().
 */
#include <gtest/gtest.h>

#include "support/app_fakes.h"
#include "base/editor_presented.h"
#include "base/image_codecs.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using test::AppBed;
using test::FakeEditorPlatform;
using test::kEditorWindow;
using test::kRoot;

// Looks at the pointer under the editor's mutex and lets go of it on return, so the answer is a
// snapshot and not a guarantee for later lines.
bool has_document(AppState& state) {
    std::lock_guard lock(state.editor->mutex);
    return state.editor->state.document != nullptr;
}

// --- start-up ---------------------------------------------------------------------------

TEST(AppStart, ReadyWithFirstUpdateCheckRunning) {
    AppBed bed;
    bed.create();
    EXPECT_EQ(bed.state->status, "Готов к работе");
    EXPECT_EQ(bed.state->update_status, "Проверка обновлений…");
    // No frame has run yet: create() alone starts the update check and registers the hotkey, and
    // does each of them once.
    EXPECT_EQ(bed.tasks.checks.size(), 1u);
    EXPECT_EQ(bed.services.hotkeys, std::vector<std::string>{"alt+printscreen"});
    ASSERT_TRUE(get_tray_click_flag());
}

TEST(AppStart, StartsHiddenOnlyWithTrayMinimisedAndNoFile) {
    // Hiding takes a tray icon, the minimised setting and no file together. The second row shows
    // that a file on the command line wins over the other two, since its image has to be seen.
    struct Case {
        bool tray, minimized, file, hidden;
    } cases[] = {
        {true, true, false, true}, {true, true, true, false}, {false, true, false, false}, {true, false, false, false},
    };
    test::TempDir dir;
    const auto file = dir.path() / "shot.png";
    ASSERT_TRUE(write_image_file(file, RgbaBitmap(4, 3, {1, 2, 3, 255})));
    for (const Case& c : cases) {
        AppBed bed;
        // Set before create(), because start_hidden is already decided when create() returns.
        bed.services.tray = c.tray;
        bed.services.loaded.start_minimized = c.minimized;
        bed.create(c.file ? std::optional(file) : std::nullopt);
        EXPECT_EQ(bed.state->start_hidden, c.hidden) << c.tray << c.minimized << c.file;
        // create() only makes the decision; the window's real visibility and the
        // main_hidden_by_app mark are checked after the first frame.
        bed.frame();
        EXPECT_EQ(bed.state->main_hidden_by_app, c.hidden);
        EXPECT_EQ(bed.windows.is_visible(kRoot), !c.hidden);
    }
}

TEST(AppStart, LastStartupErrorWinsAndCommandLineImageOpens) {
    test::TempDir dir;
    {
        AppBed bed;
        // Hotkey registration and opening the file both fail here, and there is one status line:
        // the text of the file's failure is the one that stays.
        bed.services.hotkey_fails = true;
        bed.create(dir.path() / "missing.png");
        EXPECT_TRUE(bed.state->status.starts_with("Не удалось открыть файл: ")) << bed.state->status;
    }
    {
        AppBed bed;
        // Having no hotkey registry at all is a different failure from a refused hotkey and has a
        // text of its own.
        bed.services.hotkey_registry = false;
        bed.create();
        EXPECT_EQ(bed.state->status, "Глобальные клавиши недоступны");
    }
    {
        const auto file = dir.path() / "shot.png";
        ASSERT_TRUE(write_image_file(file, RgbaBitmap(5, 4, {9, 9, 9, 255})));
        AppBed bed;
        bed.create(file);
        ASSERT_TRUE(has_document(*bed.state));
        EXPECT_EQ(test::fake_doc(bed.state->editor->state.document).image.width, 5);
        EXPECT_EQ(test::fake_doc(bed.state->editor->state.document).tool, "arrow");  // settings applied
        bed.frame();
        EXPECT_TRUE(bed.gui.shows("screenshot-editor"));
    }
    {
        AppBed bed;
        // The upper-case extension shows that a video is recognised regardless of case. It is
        // handed to the shell under the path as given, and nothing in this test creates such a
        // file.
        bed.create(std::filesystem::path("clip.MP4"));
        EXPECT_EQ(bed.services.shell_opened, std::vector<std::filesystem::path>{"clip.MP4"});
    }
}

TEST(AppStart, AutostartRepairedOnlyForTheInstalledCopy) {
    for (bool installed : {false, true}) {
        AppBed bed;
        bed.services.loaded.autostart_enabled = true;
        bed.services.installed = installed;
        // The error is prepared for both rounds. The ready status of the copy that is not
        // installed therefore shows that no repair was tried, while the installed copy tries once
        // and reports the failure.
        bed.services.autostart_error = "Не удалось изменить автозапуск Windows: x";
        bed.create();
        EXPECT_EQ(bed.services.autostart_calls.size(), installed ? 1u : 0u);
        EXPECT_EQ(bed.state->status, installed ? "Не удалось изменить автозапуск Windows: x" : "Готов к работе");
    }
}

TEST(AppStart, DropStopsTheMouseThread) {
    AppBed bed;
    bed.create();
    ASSERT_TRUE(bed.state->mouse_chord_thread);
    // A SharedFlag copy refers to the same flag, so it can still be read after the state that held
    // the original is gone.
    SharedFlag stop = bed.state->mouse_chord_stop;
    bed.state.reset();  // joins; would hang if the flag were not set first
    EXPECT_TRUE(stop.get());
}

// --- root window ------------------------------------------------------------------------

TEST(AppFrame, RootCloseHidesToTrayOnlyWhenAllowed) {
    // Hiding instead of closing needs a tray icon, the setting and no quit in progress. The last
    // three rows each take away one of these, and the close then goes through.
    struct Case {
        bool tray, minimize_to_tray, quitting, cancelled;
    } cases[] = {
        {true, true, false, true}, {false, true, false, false}, {true, false, false, false}, {true, true, true, false},
    };
    for (const Case& c : cases) {
        AppBed bed;
        bed.services.tray = c.tray;
        bed.services.loaded.minimize_to_tray = c.minimize_to_tray;
        bed.create();
        bed.state->quitting = c.quitting;
        bed.gui.close_request = true;
        bed.frame();
        EXPECT_EQ(bed.gui.cancelled, c.cancelled);
        EXPECT_EQ(bed.state->main_hidden_by_app, c.cancelled);
        EXPECT_EQ(bed.windows.transitions_disabled, 1);
    }
}

// --- commands ---------------------------------------------------------------------------

TEST(AppCommands, TwoScreenshotsInOneFrameStartOneCapture) {
    AppBed bed;
    bed.create();
    // Both commands wait in the queue until the frame handles them together. The first one leaves
    // capture_busy set, and begin_capture() refuses to start while it is, so there is one
    // selection and not two.
    bed.send(AppCommandTag::CaptureScreenshot);
    bed.send(AppCommandTag::CaptureScreenshot);
    bed.frame();
    EXPECT_EQ(bed.tasks.selections.size(), 1u);
    ASSERT_TRUE(bed.state->pending_capture);
    // The visibility is noted before the window is hidden. Taken afterwards it would read false,
    // and the end of the capture could not tell that the window has to come back.
    EXPECT_TRUE(bed.state->pending_capture->main_was_visible);
    EXPECT_FALSE(bed.windows.is_visible(kRoot));
    EXPECT_FALSE(bed.state->main_hidden_by_app);  // the capture's hide is not the app's
    EXPECT_TRUE(bed.state->capture_busy.get());
}

TEST(AppCommands, CaptureRefusedWhileBusyOrPickerOpen) {
    AppBed bed;
    bed.create();
    bed.state->capture_busy.set(true);
    begin_capture(*bed.state, bed.env, CaptureMode::Screenshot);
    EXPECT_TRUE(bed.tasks.selections.empty());
    bed.state->capture_busy.set(false);
    // The picker does nothing; its presence in the editor's state is enough to refuse a capture.
    struct OpenPicker : ColorPicker {
        PickerResult take_result() override { return {}; }
    };
    bed.state->editor->state.color_picker = std::make_unique<OpenPicker>();
    begin_capture(*bed.state, bed.env, CaptureMode::Screenshot);
    EXPECT_TRUE(bed.tasks.selections.empty());
    // A refused capture must not leave the flag set: no outcome would ever arrive to clear it, and
    // later captures would be refused as well.
    EXPECT_FALSE(bed.state->capture_busy.get());
}

TEST(AppCommands, CaptureHidesAVisibleEditorAndUsesAllScreensSetting) {
    AppBed bed;
    bed.services.loaded.screenshot_all_screens = true;
    bed.create();
    // The editor needs a window and that window must be visible, otherwise there is nothing for
    // the capture to hide and remember.
    bed.windows.editor = kEditorWindow;
    bed.windows.visible[kEditorWindow] = true;
    begin_capture(*bed.state, bed.env, CaptureMode::Screenshot);
    ASSERT_TRUE(bed.state->pending_capture);
    EXPECT_EQ(bed.state->pending_capture->hidden_editor, std::optional<NativeWindow>(kEditorWindow));
    // The area runs from x = -1920 to -1920 + 3840 = 1920. A desktop can extend left of the
    // origin, so code that handles capture areas must accept negative coordinates.
    EXPECT_EQ(bed.state->pending_capture->area, (ScreenRect{-1920, 0, 3840, 1080}));
}

TEST(AppCommands, QuietModeFlipsTheTriggerAndSaves) {
    AppBed bed;
    bed.create();
    // The save fails, yet the change stays in force for the running program. The trigger is
    // switched off in two places that have to agree: the settings and the shared flag
    // two_buttons_enabled. The error is shown as it came, without the introduction that a failed
    // save from the preferences gets.
    bed.services.save_error = "disk full";
    bed.send(AppCommandTag::ToggleQuietMode);
    bed.frame();
    EXPECT_FALSE(bed.state->settings.screenshot_two_buttons_enabled);
    EXPECT_FALSE(bed.state->two_buttons_enabled.get());
    EXPECT_EQ(bed.services.saved.size(), 1u);
    EXPECT_EQ(bed.state->status, "disk full");
}

TEST(AppCommands, QuitHidesEditorAndClosesRootWhichThenGoesThrough) {
    AppBed bed;
    bed.create();
    bed.send(AppCommandTag::Quit);
    bed.frame();
    EXPECT_TRUE(bed.state->quitting);
    EXPECT_EQ(bed.windows.instant_hides, 1);
    EXPECT_EQ(bed.gui.close_root_calls, 1);
    // The root's close request is raised by hand in a second frame. Because quitting is already
    // set, it must not be turned into a hide, or the program could not be left from the tray menu.
    bed.gui.close_request = true;
    bed.frame();
    EXPECT_FALSE(bed.gui.cancelled);
}

TEST(AppCommands, AboutAndPreferencesRememberTheMainWindow) {
    AppBed bed;
    bed.create();
    bed.send(AppCommandTag::ShowAbout);
    bed.frame();
    EXPECT_TRUE(bed.state->about_open);
    EXPECT_TRUE(bed.state->main_visible_before_about);
    EXPECT_TRUE(bed.gui.shows("about"));
    // The preferences take over the about window's memory; closing them shows main again.
    bed.send(AppCommandTag::ShowPreferences);
    bed.frame();
    EXPECT_FALSE(bed.state->about_open);
    EXPECT_TRUE(bed.state->main_visible_before_preferences);
    EXPECT_TRUE(bed.gui.shows("preferences"));
    EXPECT_FALSE(bed.gui.shows("about"));
    ASSERT_TRUE(bed.state->preferences_state);
    // The close travels through the channel that also carries saves and folder requests, and takes
    // effect in the next frame.
    bed.state->preferences_tx.send(PreferencesClose{});
    bed.frame();
    EXPECT_FALSE(bed.state->preferences_open);
    EXPECT_FALSE(bed.state->main_hidden_by_app);
    EXPECT_TRUE(bed.windows.is_visible(kRoot));
}

TEST(AppCommands, ShowFocusesAboutBeforePreferences) {
    AppBed bed;
    bed.create();
    // Both flags are set by hand, a state the commands avoid by closing one window when the other
    // opens. It settles the order: about gets the focus and the preferences do not.
    bed.state->about_open = true;
    bed.state->preferences_open = true;
    dispatch_command(*bed.state, command(AppCommandTag::Show), bed.env);
    EXPECT_EQ(bed.gui.focused, std::vector<std::string>{"about"});
}

TEST(AppCommands, AboutClosedShowsMainUnlessCapturePending) {
    for (bool pending : {false, true}) {
        AppBed bed;
        bed.create();
        open_about_window(*bed.state, bed.env);
        // The capture starts while the about window is open. Closing that window must then leave
        // the main window hidden, or it would appear on the screen being captured; it is the
        // capture's outcome that decides about showing it.
        if (pending) begin_capture(*bed.state, bed.env, CaptureMode::Screenshot);
        dispatch_command(*bed.state, command(AppCommandTag::AboutClosed), bed.env);
        EXPECT_FALSE(bed.state->about_open);
        EXPECT_EQ(bed.windows.is_visible(kRoot), !pending);
    }
}

TEST(AppCommands, TrayMenuOnceAtATimeWithRecordingLabel) {
    AppBed bed;
    bed.create();
    dispatch_command(*bed.state, show_tray_menu_command(10, 20), bed.env);
    // The second request is dropped, not queued: until TrayMenuClosed arrives the first menu
    // counts as open. If that command were lost, no further menu would appear.
    dispatch_command(*bed.state, show_tray_menu_command(10, 20), bed.env);
    EXPECT_EQ(bed.tasks.tray_menus.size(), 1u);
    dispatch_command(*bed.state, command(AppCommandTag::TrayMenuClosed), bed.env);
    auto recording = std::make_unique<test::FakeRecording>();
    bed.state->recording = std::move(recording);
    // With a recording in the state the menu is started with a label for cancelling it, so the
    // label is chosen when the menu opens.
    dispatch_command(*bed.state, show_tray_menu_command(0, 0), bed.env);
    ASSERT_EQ(bed.tasks.tray_menus.size(), 2u);
    EXPECT_EQ(bed.tasks.tray_menus[1], std::optional<std::string>("Отменить запись"));
}

// --- capture and recording outcomes ----------------------------------------------------

struct CaptureBed : AppBed {
    // Calls create() itself, so the fakes have to be prepared before it. Tests that must change
    // the state between creation and capture call the two steps separately.
    void start(CaptureMode mode) {
        create();
        begin_capture(*state, env, mode);
    }
    // Replies through the sender of the latest selection and runs the frame that takes the reply.
    // A capture must have been started, or there is no sender to use.
    void answer(CaptureOutcome outcome) {
        tasks.selections.back().send(std::move(outcome));
        frame();
    }
};

TEST(CaptureOutcome, VideoRegionSizes) {
    // Both sides must reach 16, so 15 × 200 is refused although it is large. Accepted sides are
    // rounded down to even numbers: 101 × 77 becomes 100 × 76, and the status names the rounded
    // size.
    struct Case {
        int32_t w, h;
        std::string status;
        bool recording;
    } cases[] = {
        {15, 200, "Для видео выделите область хотя бы 16 × 16 px", false},
        {16, 16, "Область 16 × 16 px. Нажмите «Начать запись».", true},
        {101, 77, "Область 100 × 76 px. Нажмите «Начать запись».", true},
    };
    for (const Case& c : cases) {
        CaptureBed bed;
        bed.start(CaptureMode::Video);
        // The image is left empty, because for a video the rectangle alone is used.
        bed.answer(CaptureSelected{{5, 6, c.w, c.h}, {}});
        EXPECT_EQ(bed.state->status, c.status);
        EXPECT_EQ(bed.state->recording != nullptr, c.recording);
        // The exclusion goes together with the recording: it is on when one has started, and stays
        // off when the region was refused.
        EXPECT_EQ(bed.windows.excluded, c.recording);
        EXPECT_FALSE(bed.state->pending_capture);
    }
}

TEST(CaptureOutcome, RecordingRequestFollowsSettings) {
    CaptureBed bed;
    bed.services.loaded.show_click_highlight = true;
    // A colour that cannot be read must not stop the recording; the default takes its place.
    bed.services.loaded.click_highlight_color = "not a colour";
    bed.start(CaptureMode::Video);
    bed.answer(CaptureSelected{{0, 0, 64, 64}, {}});
    ASSERT_EQ(bed.services.recordings.size(), 1u);
    const RecordingRequest& r = bed.services.recordings[0];
    EXPECT_TRUE(r.click_ring.on);
    // The bytes are in the reverse of the text's order: red FF is the lowest, then green EB, then
    // blue 3B, which gives 0x003BEBFF.
    EXPECT_EQ(r.click_ring.color, 0x003BEBFFu);  // the default #FFEB3B
    EXPECT_TRUE(path_to_display(r.output.filename()).starts_with("Запись-"));
    EXPECT_EQ(r.output.extension(), ".mp4");
}

TEST(CaptureOutcome, RecordingStartFailures) {
    {
        CaptureBed bed;
        // A folder failure arrives as a bare reason and gets a sentence in front of it, whereas
        // the recording's own error below is shown unchanged.
        bed.services.folders_error = "denied";
        bed.start(CaptureMode::Video);
        bed.answer(CaptureSelected{{0, 0, 64, 64}, {}});
        EXPECT_EQ(bed.state->status, "Не удалось открыть папку сохранения: denied");
    }
    {
        CaptureBed bed;
        bed.services.recording_error = "no panel";
        bed.start(CaptureMode::Video);
        bed.answer(CaptureSelected{{0, 0, 64, 64}, {}});
        EXPECT_EQ(bed.state->status, "no panel");
        // A recording that did not start has to leave things as they were before the capture: no
        // exclusion, and the main window back on screen.
        EXPECT_FALSE(bed.windows.excluded);
        EXPECT_TRUE(bed.windows.is_visible(kRoot));
    }
}

TEST(CaptureOutcome, InterruptedFailedAndCancelled) {
    {
        CaptureBed bed;
        bed.start(CaptureMode::Screenshot);
        bed.frame();
        // While an outcome is awaited, the frame asks for another one in 32 ms. The channel is
        // thus looked at again even if nothing else wakes the window.
        EXPECT_TRUE(bed.gui.repaints->has("root", std::chrono::milliseconds(32)));
        bed.tasks.selections.back().reset();  // the thread ended without an outcome
        bed.frame();
        EXPECT_EQ(bed.state->status, "Не удалось завершить захват");
        EXPECT_TRUE(bed.windows.is_visible(kRoot));
    }
    {
        CaptureBed bed;
        bed.start(CaptureMode::Screenshot);
        bed.answer(CaptureFailed{"Захват экрана не удался"});
        EXPECT_EQ(bed.state->status, "Захват экрана не удался");
    }
    {
        // A selection the editor cannot make a document of is reported, not opened.
        CaptureBed bed;
        bed.start(CaptureMode::Screenshot);
        // The selection is 0 wide while the image is a proper 8 × 8, so it is the rectangle that
        // is refused and not the picture.
        bed.answer(CaptureSelected{{0, 0, 0, 10}, RgbaBitmap(8, 8)});
        EXPECT_EQ(bed.state->status, "Не удалось открыть снимок: пустое выделение");
        EXPECT_FALSE(has_document(*bed.state));
        EXPECT_TRUE(bed.windows.is_visible(kRoot));
    }
    // A cancelled selection brings the main window back only when it had been visible.
    for (bool visible : {true, false}) {
        CaptureBed bed;
        // create() and begin_capture() are called apart here, since the root's visibility has to
        // be set after the first and before the second takes note of it.
        bed.create();
        bed.windows.visible[kRoot] = visible;
        begin_capture(*bed.state, bed.env, CaptureMode::Screenshot);
        bed.answer(CaptureCancelled{});
        EXPECT_EQ(bed.windows.is_visible(kRoot), visible);
    }
}

TEST(CaptureOutcome, ScreenshotOpensEditorOverTheCaptureArea) {
    for (bool tray : {true, false}) {
        CaptureBed bed;
        bed.services.tray = tray;
        // Area and scale are set before start(), because the capture records its area when it
        // begins and the editor is later placed by it.
        bed.windows.area = {100, 50, 800, 600};
        bed.windows.scale = 2.0f;
        bed.start(CaptureMode::Screenshot);
        bed.answer(CaptureSelected{{110, 70, 40, 30}, RgbaBitmap(800, 600)});
        ASSERT_TRUE(has_document(*bed.state));
        const test::FakeDoc& doc = test::fake_doc(bed.state->editor->state.document);
        // The selection arrives in screen coordinates and is stored relative to the capture area:
        // 110 - 100 = 10 and 70 - 50 = 20. The size stays the same.
        EXPECT_EQ(doc.selection, (ScreenRect{10, 20, 40, 30}));
        EXPECT_TRUE(bed.state->editor->state.presented_tx.has_value());
        EXPECT_EQ(bed.state->main_visible_before_editor, std::optional<bool>(true));
        // With a tray icon the main window stays hidden behind the editor, and this hide is the
        // application's own. Without one it is shown again, as there would be no icon to reach it
        // by.
        EXPECT_EQ(bed.state->main_hidden_by_app, tray);
        EXPECT_EQ(bed.windows.is_visible(kRoot), !tray);
        bed.frame();
        ASSERT_TRUE(bed.gui.shows("screenshot-editor"));
        const ViewportSpec& window_options = bed.gui.viewports.front();
        EXPECT_EQ(window_options.title, "Zelmot — редактор");
        // Window options are in points, so the pixels of the area are divided by the scale of 2:
        // the corner (100, 50) becomes (50, 25), and 800 × 600 becomes 400 × 300.
        EXPECT_EQ(window_options.position_in_screen, (PointF{50, 25}));
        EXPECT_EQ(window_options.inner_size, (SizeF{400, 300}));
        EXPECT_FALSE(window_options.decorations);
        // The editor closing brings the main window back.
        bed.state->editor->state.document.reset();
        bed.frame();
        // This asks for an empty optional, not for a stored false: the memory is used up once the
        // window has been brought back, so later frames do not act on it again.
        EXPECT_FALSE(bed.state->main_visible_before_editor);
        EXPECT_TRUE(bed.windows.is_visible(kRoot));
    }
}

TEST(RecordingOutcome, TextsAndTheLastRecording) {
    const std::filesystem::path previous = path_from_utf8("C:/v/Запись-0.mp4");
    const std::filesystem::path part = path_from_utf8("C:/v/Запись-1.part.mp4");
    // A saved path with no file name, such as C:/v/, is shown whole. Cancelling, or failing with
    // no file kept, leaves the earlier recording as the one to open; a failure that kept a file
    // replaces it with that file.
    struct Case {
        RecordingOutcome outcome;
        std::string status;
        std::filesystem::path opened;  // what "Открыть запись" opens afterwards
    } cases[] = {
        {RecordingSaved{path_from_utf8("C:/v/Запись-1.mp4")}, "Видео сохранено · Запись-1.mp4",
         path_from_utf8("C:/v/Запись-1.mp4")},
        {RecordingSaved{"C:/v/"}, "Видео сохранено · C:/v/", "C:/v/"},
        {RecordingCancelled{}, "Запись отменена", previous},
        {RecordingFailed{"кодек", std::nullopt}, "кодек", previous},
        // The failure kept the finished video under its part name and its text names it.
        {RecordingFailed{"Не удалось переименовать запись: занято. Она сохранена как «C:/v/Запись-1.part.mp4»", part},
         "Не удалось переименовать запись: занято. Она сохранена как «C:/v/Запись-1.part.mp4»", part},
    };
    for (const Case& c : cases) {
        CaptureBed bed;
        bed.start(CaptureMode::Video);
        // Put in after start(), which creates the state. The rows that keep the previous recording
        // need a value here to keep.
        bed.state->last_recording = previous;
        bed.answer(CaptureSelected{{0, 0, 64, 64}, {}});
        ASSERT_TRUE(bed.state->recording);
        bed.frame();
        // A running recording is looked at every 250 ms, less often than the 32 ms used while a
        // selection is awaited.
        EXPECT_TRUE(bed.gui.repaints->has("root", std::chrono::milliseconds(250)));
        // A stop request while waiting for "Начать запись" reads as saving.
        bed.send(AppCommandTag::CaptureVideo);
        bed.frame();
        EXPECT_EQ(bed.state->status, "Сохранение записи…");
        // The request is checked before the outcome is sent, since the frame that takes the
        // outcome also drops the recording.
        EXPECT_TRUE(bed.services.recording->stop_requested());
        bed.services.recording_tx.send(c.outcome);
        bed.frame();
        EXPECT_EQ(bed.state->status, c.status);
        EXPECT_FALSE(bed.state->recording);
        EXPECT_FALSE(bed.windows.excluded);
        EXPECT_EQ(bed.state->last_recording, c.opened) << c.status;
    }
}

// --- before the process ends ----------------------------------------------------------

// A recording waiting for its file, a preferences save and an editor change not yet taken.
struct ExitBed : CaptureBed {
    SharedFlag stop;  // the recording's stop request, which outlives its handle

    void record() {
        start(CaptureMode::Video);
        answer(CaptureSelected{{0, 0, 64, 64}, {}});
        // A failed ASSERT leaves this helper but not the test that called it, which goes on with
        // its next line.
        ASSERT_TRUE(state->recording);
        stop = services.recording->stop;
        // The worker's last steps: the file finished and moved, then its outcome.
        services.recording->on_finish = [this] {
            // Runs while the recording is being finished, so the outcome is already in the channel
            // when that returns. finish_before_exit() relies on this: no further frame comes in
            // which a later outcome could be taken.
            services.recording_tx.send(RecordingSaved{path_from_utf8("C:/v/Запись-7.mp4")});
        };
    }
    void leave_settings_waiting() {
        // Changes a copy and sends it, so state->settings keeps its old theme until somebody takes
        // the message. The folder request queued behind it must not keep the save from being
        // taken.
        Settings changed = state->settings;
        changed.theme = "dark";
        state->preferences_tx.send(PreferencesSave{changed});
        state->preferences_tx.send(PreferencesPickFolder{});
        state->editor->state.settings_update = EditorSettingsUpdate{"pen", "", "#00FF00", 7};
    }
    void expect_finished() {
        // One finish exactly: none would lose the video, and a second would act on a recording
        // that has already ended.
        EXPECT_EQ(services.recording_finishes, 1);
        EXPECT_TRUE(stop.get());
        EXPECT_FALSE(state->recording);
        EXPECT_FALSE(windows.excluded);
        EXPECT_EQ(state->last_recording, path_from_utf8("C:/v/Запись-7.mp4"));
        EXPECT_EQ(state->status, "Видео сохранено · Запись-7.mp4");
    }
    void expect_settings_written() {
        // Looks at the last save, because the preferences and the editor may each cause one.
        // Whatever their number, the last has to contain both changes; neither may be overwritten
        // with old values by the other.
        ASSERT_FALSE(services.saved.empty());
        EXPECT_EQ(services.saved.back().theme, "dark");
        EXPECT_EQ(services.saved.back().last_tool, "pen");
        EXPECT_EQ(services.saved.back().line_width, 7u);
    }
};

TEST(BeforeExit, TheSessionEndFinishesTheRecordingAndWritesWaitingSettings) {
    ExitBed bed;
    bed.record();
    bed.leave_settings_waiting();
    finish_before_exit(*bed.state, bed.env);  // as the session's end calls it, outside a frame
    bed.expect_finished();
    bed.expect_settings_written();
    EXPECT_TRUE(bed.tasks.folder_picks.empty()) << "no dialog on the way out";

    // Nothing left to do a second time.
    const size_t saves = bed.services.saved.size();
    // The first call has taken the waiting messages and ended the recording, so calling it again
    // is harmless and writes nothing.
    finish_before_exit(*bed.state, bed.env);
    EXPECT_EQ(bed.services.saved.size(), saves);
}

TEST(BeforeExit, QuittingFinishesTheRecordingOnlyWhenTheCloseGoesThrough) {
    {
        ExitBed bed;  // "Выход" in the tray menu
        bed.record();
        bed.leave_settings_waiting();
        bed.send(AppCommandTag::Quit);
        // The quit command only asks the root to close. The recording goes on until the close
        // request comes and is not cancelled, which is the next frame here.
        bed.frame();
        EXPECT_TRUE(bed.state->recording) << "the recording ends with the close, not before";
        bed.gui.close_request = true;
        bed.frame();
        EXPECT_FALSE(bed.gui.cancelled);
        bed.expect_finished();
        bed.expect_settings_written();
    }
    {
        ExitBed bed;  // the main window's close only hides it into the tray
        // Set before record(), which creates the state through start().
        bed.services.loaded.minimize_to_tray = true;
        bed.record();
        bed.gui.close_request = true;
        bed.frame();
        EXPECT_TRUE(bed.gui.cancelled);
        // A cancelled close is no exit, so the recording must not be finished: the user has only
        // put the window away and expects the video to continue.
        EXPECT_EQ(bed.services.recording_finishes, 0);
        EXPECT_TRUE(bed.state->recording);
    }
}

TEST(BeforeExit, AWorkerThatSentNothingStillEndsTheRecording) {
    ExitBed bed;
    bed.record();
    // Nothing is sent now, so the channel is still empty after the finish. The recording has to be
    // dropped all the same, and no file is remembered because none was reported.
    bed.services.recording->on_finish = nullptr;
    bed.state->status = "Область 64 × 64 px. Нажмите «Начать запись».";
    finish_before_exit(*bed.state, bed.env);
    EXPECT_FALSE(bed.state->recording);
    EXPECT_FALSE(bed.windows.excluded);
    EXPECT_FALSE(bed.state->last_recording);
}

// --- updates -----------------------------------------------------------------------------

UpdateInfo version(std::string v, bool installer = true) {
    UpdateInfo info{std::move(v), std::nullopt};
    // Without an installer the version can be announced but not installed, which the install test
    // uses.
    if (installer) info.installer = UpdateInstaller{"/files/setup.exe", std::string(64, 'a')};
    return info;
}

TEST(UpdateOutcome, CheckTextsAndTheAboutReopen) {
    // The about window opens when the announced version differs from the one already held: 2.1
    // over 2.0 opens it, 2.0 over 2.0 does not, so repeated checks do not keep bringing it up.
    struct Case {
        std::optional<UpdateCheckOutcome> outcome;  // none: the worker ended without one
        std::optional<UpdateInfo> held;
        std::string status;
        bool reopen;
    } cases[] = {
        {std::nullopt, std::nullopt, "Проверка обновлений прервана", false},
        {UpdateCheckFailed{"нет сети"}, std::nullopt, "Не удалось проверить обновления: нет сети", false},
        {UpdateUpToDate{}, version("2.0"), "Установлена актуальная версия", false},
        {UpdateAvailable{version("2.0")}, std::nullopt, "Доступна версия 2.0", true},
        {UpdateAvailable{version("2.0")}, version("2.0"), "Доступна версия 2.0", false},
        {UpdateAvailable{version("2.1")}, version("2.0"), "Доступна версия 2.1", true},
    };
    for (const Case& c : cases) {
        AppBed bed;
        bed.create();
        bed.state->update_info = c.held;
        if (c.outcome) bed.tasks.checks.back().send(*c.outcome);
        // The sender is dropped in every row, also after an outcome was sent. A sent outcome must
        // still be delivered from the closed channel; a channel closed while empty is what reads
        // as interrupted.
        bed.tasks.checks.back().reset();
        bed.frame();
        EXPECT_EQ(bed.state->update_status, c.status);
        EXPECT_FALSE(bed.state->update_check_rx);
        // An announced version opens the about window at once when the user is idle.
        EXPECT_EQ(bed.state->about_open, c.reopen) << c.status;
    }
}

TEST(UpdateOutcome, InstallRefusedWithoutInstallerOrWhileBusy) {
    AppBed bed;
    bed.create();
    bed.tasks.checks.back().send(UpdateAvailable{version("3.0", false)});
    bed.frame();
    bed.send(AppCommandTag::InstallUpdate);
    bed.frame();
    // The version is known but has no installer, so the command has nothing to download and starts
    // nothing.
    EXPECT_TRUE(bed.tasks.downloads.empty());

    bed.state->update_info = version("3.0");
    // Open preferences count as busy, since installing may end the program and lose what the user
    // is changing.
    bed.state->preferences_open = true;
    bed.send(AppCommandTag::InstallUpdate);
    bed.frame();
    EXPECT_EQ(bed.state->update_status, "Завершите запись и закройте открытые снимки и настройки");
    bed.state->preferences_open = false;
    bed.send(AppCommandTag::InstallUpdate);
    bed.frame();
    EXPECT_EQ(bed.state->update_status, "Загрузка версии 3.0…");
    // One download, although the command came twice with an installer present: the refused request
    // was forgotten, not kept for later.
    ASSERT_EQ(bed.tasks.downloads.size(), 1u);
}

// Notes its own destruction in the test's flag, which is how a test sees that a downloaded
// installer was let go.
struct FakeInstaller final : DownloadedInstaller {
    bool* deleted;
    explicit FakeInstaller(bool* flag) : deleted(flag) {}
    ~FakeInstaller() override { *deleted = true; }
};

TEST(UpdateOutcome, DownloadOutcomes) {
    struct Case {
        bool interrupted;
        bool busy;
        // What starting the installer gives: an error, or whether the program has to quit for it.
        // The first two rows have no value because they end before the installer is started.
        std::optional<std::expected<bool, std::string>> start;
        std::string status;
        bool quits;
    } cases[] = {
        {true, false, std::nullopt, "Загрузка обновления прервана", false},
        {false, true, std::nullopt, "Завершите запись и закройте открытые снимки и настройки", false},
        {false, false, std::unexpected(std::string("отказ")), "Не удалось запустить установщик: отказ", false},
        {false, false, false, "Установщик запущен", false},
        {false, false, true, "Установщик запущен", true},
    };
    for (const Case& c : cases) {
        AppBed bed;
        bed.create();
        bed.tasks.checks.back().send(UpdateAvailable{version("3.0")});
        bed.frame();
        // Announcing the version opened the about window; it is put away by hand before the
        // install is asked for.
        bed.state->about_open = false;
        bed.send(AppCommandTag::InstallUpdate);
        bed.frame();
        ASSERT_EQ(bed.tasks.downloads.size(), 1u);
        bool deleted = false;
        if (!c.interrupted) bed.tasks.downloads[0].send(UpdateDownloaded{std::make_shared<FakeInstaller>(&deleted)});
        bed.tasks.downloads[0].reset();
        // The user became busy while the download ran. Being idle is therefore checked a second
        // time when the download ends, and the installer is discarded instead of started.
        if (c.busy) bed.state->open_file_rx.emplace();
        bed.services.installer_result = c.start;
        bed.frame();
        EXPECT_EQ(bed.state->update_status, c.status);
        EXPECT_EQ(bed.state->quitting, c.quits);
        if (c.busy) {
            EXPECT_TRUE(deleted);
        }
    }
}

// --- preferences and editor settings ---------------------------------------------------

TEST(Preferences, SaveAppliesChangedKeysOnly) {
    AppBed bed;
    bed.create();
    open_preferences_window(*bed.state, bed.env);
    bed.frame();
    // Unchanged: nothing saved, no repaint of the preferences.
    bed.state->preferences_tx.send(PreferencesSave{bed.state->settings});
    bed.frame();
    EXPECT_TRUE(bed.services.saved.empty());
    EXPECT_FALSE(bed.gui.repaints->has("preferences"));
    // A trailing separator of the folder is no change either.
    Settings same = bed.state->settings;
    // Appending an empty name adds a separator at the end, which makes a different path object for
    // the same folder. A plain comparison would see a change and save.
    same.screenshot_dir = same.screenshot_dir / "";
    bed.state->preferences_tx.send(PreferencesSave{same});
    bed.frame();
    EXPECT_TRUE(bed.services.saved.empty());

    Settings changed = bed.state->settings;
    changed.theme = "dark";
    changed.monochrome_icon = true;
    changed.screenshot_hotkey_combo = "ctrl+shift+s";
    changed.last_tool = "pen";  // the editor owns it: ignored
    changed.screenshot_on_tray_click = true;
    bed.state->preferences_tx.send(PreferencesSave{changed});
    // Save and close arrive in one frame, in this order. The save has to be carried out before the
    // window's state goes, or the last changes would be lost.
    bed.state->preferences_tx.send(PreferencesClose{});
    bed.frame();
    ASSERT_EQ(bed.services.saved.size(), 1u);
    // The preferences hold their own copy of all settings, and its tool may be out of date. Taking
    // it over would undo what the editor stored in the meantime.
    EXPECT_EQ(bed.services.saved[0].last_tool, "arrow");
    EXPECT_EQ(bed.gui.theme, std::optional(ThemeChoice::Dark));
    EXPECT_EQ(bed.services.tray_images, std::vector<bool>{true});
    // The last entry is looked at because create() has already registered the default combination.
    EXPECT_EQ(bed.services.hotkeys.back(), "ctrl+shift+s");
    EXPECT_TRUE(get_tray_click_flag()->get());
    EXPECT_FALSE(bed.state->preferences_open);
    EXPECT_TRUE(bed.windows.is_visible(kRoot));
}

TEST(Preferences, FailedAutostartKeepsTheOldValueAndSavesNothing) {
    AppBed bed;
    bed.create();
    open_preferences_window(*bed.state, bed.env);
    bed.frame();
    bed.services.autostart_error = "Не удалось изменить автозапуск Windows: отказано";
    Settings on = bed.state->settings;
    on.autostart_enabled = true;
    bed.state->preferences_tx.send(PreferencesSave{on});
    bed.frame();
    // Autostart was the sole change. With the system refusing it, the old value stays, nothing
    // differs any more and no save follows; the settings must not claim what the system did not
    // accept.
    EXPECT_FALSE(bed.state->settings.autostart_enabled);
    EXPECT_EQ(bed.state->status, "Не удалось изменить автозапуск Windows: отказано");
    EXPECT_TRUE(bed.services.saved.empty());
}

TEST(Preferences, SaveErrorAndFolderPick) {
    AppBed bed;
    bed.create();
    open_preferences_window(*bed.state, bed.env);
    bed.frame();
    bed.services.save_error = "нет места";
    Settings s = bed.state->settings;
    s.show_cursor_in_video = false;
    bed.state->preferences_tx.send(PreferencesSave{s});
    bed.state->preferences_tx.send(PreferencesPickFolder{});
    bed.state->preferences_tx.send(PreferencesPickFolder{});  // one dialog at a time
    bed.frame();
    EXPECT_EQ(bed.state->status, "Не удалось сохранить настройки: нет места");
    // The second request found the first dialog's channel still waiting and was dropped, so two
    // dialogs never compete for the same field.
    ASSERT_EQ(bed.tasks.folder_picks.size(), 1u);
    bed.tasks.folder_picks[0].send(std::filesystem::path("D:/shots"));
    bed.frame();
    // The chosen folder goes into the window's working copy, as if it had been typed there, and
    // from there it still has to be saved.
    EXPECT_EQ(bed.state->preferences_state->working.screenshot_dir, std::filesystem::path("D:/shots"));
    EXPECT_FALSE(bed.state->folder_pick_rx);
}

TEST(EditorSettings, WriteBackKeepsArrowStyleWhenEmpty) {
    AppBed bed;
    bed.create();
    // The empty second value means that no arrow style is reported, so the stored one stays; the
    // other three values replace theirs.
    bed.state->editor->state.settings_update = EditorSettingsUpdate{"pen", "", "#00FF00", 7};
    bed.frame();
    EXPECT_EQ(bed.state->settings.last_tool, "pen");
    EXPECT_EQ(bed.state->settings.arrow_style, "Обычная");
    EXPECT_EQ(bed.state->settings.color, "#00FF00");
    EXPECT_EQ(bed.state->settings.line_width, 7u);
    EXPECT_EQ(bed.services.saved.size(), 1u);
}

// --- open-file outcome and busy -----------------------------------------------------------

TEST(OpenFile, OutcomesAndBusy) {
    AppBed bed;
    bed.create();
    EXPECT_FALSE(is_busy(*bed.state));
    auto [tx, rx] = make_channel<OpenFileOutcome>();
    bed.state->open_file_rx = std::move(rx);
    // A waiting receiver is enough to count as busy, before any file has been chosen.
    EXPECT_TRUE(is_busy(*bed.state));
    tx.send(OpenFileFailed{"битый файл"});
    bed.frame();
    EXPECT_EQ(bed.state->status, "битый файл");
    EXPECT_FALSE(bed.state->open_file_rx);

    auto [tx2, rx2] = make_channel<OpenFileOutcome>();
    bed.state->open_file_rx = std::move(rx2);
    tx2.reset();  // a closed dialog channel is waited on like an empty one
    bed.frame();
    // Unlike the selection, update check and download channels, whose closing is reported as an
    // interruption, this one stays in place without a message, and the test has to clear it by
    // hand.
    EXPECT_TRUE(bed.state->open_file_rx);
    bed.state->open_file_rx.reset();

    auto [tx3, rx3] = make_channel<OpenFileOutcome>();
    bed.state->open_file_rx = std::move(rx3);
    tx3.send(OpenFileOpened{OpenedImage{RgbaBitmap(2, 2)}});
    bed.frame();
    EXPECT_TRUE(has_document(*bed.state));
    // Still busy after the outcome was taken, now on account of the open document.
    EXPECT_TRUE(is_busy(*bed.state));
}

// A decoded image the editor cannot take, or a system short of memory while the document
// is built, ends in a sentence on the status line; the program goes on without a document.
TEST(OpenFile, DocumentsThatCannotBeBuiltAreReportedWithASentence) {
    struct Case {
        const char* name;
        bool out_of_memory;
        bool from_capture;
        RgbaBitmap image;
        const char* status;
    } cases[] = {
        {"empty file image", false, false, RgbaBitmap(), "Не удалось открыть файл: изображение пустое"},
        {"file, no memory", true, false, RgbaBitmap(2, 2), "Не удалось открыть файл: недостаточно памяти"},
        {"capture, no memory", true, true, RgbaBitmap(8, 8), "Не удалось открыть снимок: недостаточно памяти"},
    };
    for (const Case& c : cases) {
        CaptureBed bed;
        // Set before the document is built, which happens in the frame that takes the outcome on
        // both paths.
        bed.services.docs.out_of_memory = c.out_of_memory;
        if (c.from_capture) {
            bed.start(CaptureMode::Screenshot);
            // The 4 × 4 rectangle lies within the 8 × 8 image, so the selection is valid and the
            // shortage of memory is the one cause of failure.
            bed.answer(CaptureSelected{{0, 0, 4, 4}, c.image});
        } else {
            bed.create();
            auto [tx, rx] = make_channel<OpenFileOutcome>();
            bed.state->open_file_rx = std::move(rx);
            tx.send(OpenFileOpened{OpenedImage{c.image}});
            bed.frame();
        }
        EXPECT_EQ(bed.state->status, c.status) << c.name;
        EXPECT_FALSE(has_document(*bed.state)) << c.name;
        // Another frame shows that the program carries on after the failure, with the main window
        // within reach.
        bed.frame();
        EXPECT_TRUE(bed.windows.is_visible(kRoot)) << c.name;
    }
}

// --- the editor's document: pinning and replacing -------------------------------------------

// The editor holding a document of `width` pixels, with a picker, an outline, a save and a
// recognition running.
struct BusyEditor {
    // The test holds the sending ends. As long as they live, the channels are open and the work
    // behind them looks unfinished.
    Sender<SaveOutcome> save_tx;
    Sender<OcrOutcome> recognition_tx;
};
// The document is opened first and the rest filled in afterwards, because opening a document
// clears the picker, the outline, the status and the receivers. The width tells documents apart in
// the checks.
BusyEditor open_busy_editor(AppBed& bed, int32_t width) {
    open_editor_with_document(*bed.state, bed.env, *bed.services.docs.from_file(RgbaBitmap(width, 3, {9, 9, 9, 255})));
    EditorShared& editor = bed.state->editor->state;
    editor.color_picker = bed.services.editor.start_color_picker(kEditorWindow, {});
    editor.drag_outline = bed.services.editor.create_drag_outline(kEditorWindow);
    editor.status = "Не удалось открыть пипетку";
    editor.window_shape = {{0, 0, 10, 10, 0}};
    // Keeps the sender and lets the receiver go at once; the tests look only at whether a sender
    // is present.
    editor.presented_tx = make_channel<EditorPresented>().first;
    BusyEditor busy;
    auto [save_tx, save_rx] = make_channel<SaveOutcome>();
    editor.save_rx = std::move(save_rx);
    busy.save_tx = std::move(save_tx);
    auto [ocr_tx, ocr_rx] = make_channel<OcrOutcome>();
    editor.recognition_rx = std::move(ocr_rx);
    editor.recognized_text = "текст";
    busy.recognition_tx = std::move(ocr_tx);
    return busy;
}

TEST(PinRequests, ARequestMovesTheDocumentIntoAPinnedWindowAndClosesTheEditor) {
    AppBed bed;
    bed.create();
    // Kept in a variable although it is not used again, so that the save and the recognition are
    // still running when the pin request is handled.
    BusyEditor busy = open_busy_editor(bed, 7);
    // A second pointer to the document, needed for the comparison below because the editor gives
    // up its own.
    const DocumentPtr document = bed.state->editor->state.document;
    bed.state->editor->state.pin_request_tx.send(PinRequest{});
    bed.frame();
    ASSERT_EQ(bed.state->pinned_windows.size(), 1u);
    ASSERT_EQ(bed.services.pins.size(), 1u);
    EXPECT_EQ(bed.services.pins[0]->document, document) << "the document went with the pin";
    EXPECT_EQ(bed.services.pin_images.at(0).width, 7);
    const EditorShared& editor = bed.state->editor->state;
    EXPECT_FALSE(editor.document);
    // Closed through close_editor: hidden at once, picker, outline, textures and the
    // recognition gone; the presented sender dropped; a save still reports.
    FakeEditorPlatform& platform = bed.services.editor;
    EXPECT_EQ(platform.instant_hides, 1);
    EXPECT_EQ(platform.texture_forgets, 1);
    EXPECT_EQ(platform.pickers_alive, 0);
    EXPECT_EQ(platform.outlines_alive, 0);
    EXPECT_FALSE(editor.presented_tx);
    EXPECT_FALSE(editor.recognition_rx);
    EXPECT_FALSE(editor.recognized_text);
    EXPECT_TRUE(editor.save_rx);
    EXPECT_FALSE(bed.gui.shows("screenshot-editor"));
}

TEST(PinRequests, AFailedWindowKeepsTheEditorAndTwoRequestsPinOnce) {
    AppBed bed;
    bed.create();
    open_busy_editor(bed, 5);
    bed.services.pin_fails = true;
    bed.state->editor->state.pin_request_tx.send(PinRequest{});
    bed.frame();
    EXPECT_TRUE(has_document(*bed.state));
    EXPECT_EQ(bed.state->editor->state.status, "Не удалось закрепить изображение");
    EXPECT_TRUE(bed.state->pinned_windows.empty());
    // The editor may be hidden only once the pinned window exists. The other order would leave the
    // user with neither after a failure.
    EXPECT_EQ(bed.services.editor.instant_hides, 0);
    EXPECT_TRUE(bed.gui.shows("screenshot-editor"));

    // Two requests in one frame: the first pins, the second finds no document.
    bed.services.pin_fails = false;
    bed.state->editor->state.pin_request_tx.send(PinRequest{});
    bed.state->editor->state.pin_request_tx.send(PinRequest{});
    bed.frame();
    EXPECT_EQ(bed.state->pinned_windows.size(), 1u);
    EXPECT_EQ(bed.services.pin_images.size(), 2u) << "the failed attempt and one pin";
    EXPECT_FALSE(has_document(*bed.state));
}

TEST(OpenEditor, ANewDocumentReplacesAnOpenOneAndEverythingOfIt) {
    AppBed bed;
    bed.create();
    BusyEditor busy = open_busy_editor(bed, 4);
    // Opened over the busy editor without closing it first, so the opening itself has to clear
    // what belonged to the old document.
    open_editor_with_document(*bed.state, bed.env, *bed.services.docs.from_file(RgbaBitmap(6, 3)));
    const EditorShared& editor = bed.state->editor->state;
    ASSERT_TRUE(editor.document);
    EXPECT_EQ(test::fake_doc(editor.document).image.width, 6);
    EXPECT_EQ(bed.services.editor.pickers_alive, 0) << "the picker closed";
    EXPECT_EQ(bed.services.editor.outlines_alive, 0) << "the outline closed";
    EXPECT_TRUE(editor.status.empty());
    EXPECT_TRUE(editor.just_opened);
    EXPECT_TRUE(editor.window_shape.empty()) << "shaped afresh";
    EXPECT_FALSE(editor.recognized_text);
    // The old document's save and recognition are no longer listened to.
    EXPECT_FALSE(editor.save_rx);
    EXPECT_FALSE(editor.recognition_rx);
    // send() reports false when the receiving end is gone, which proves that the receivers were
    // destroyed. Pinning differs here: it keeps the receiver of a running save.
    EXPECT_FALSE(busy.save_tx.send(SaveSaved{}));
    EXPECT_FALSE(busy.recognition_tx.send(OcrText{"x", "English"}));
}

}  // namespace
}  // namespace zelmot
