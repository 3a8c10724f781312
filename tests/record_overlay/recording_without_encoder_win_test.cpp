// Recordings on Wine's own Media Foundation, which has no MP4 sink: the writer's failure
// reaches the user as the encoder's error with no file left, and the ways of ending a
// recording before its start leave nothing either. Run with Wine's builtin mfreadwrite.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "record_overlay/mp4_writer_win.h"
#include "capture/screen_capture_win.h"
#include "record_overlay/recording_win.h"
#include "support/message_pump_win.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;  // a safety net, not a timing
// The tests compare only this tail of the error, so the wording in front of it may differ.
constexpr const char* kInvalidParameter = "(0x80070057)";

// The length check has to come first: text.size() - tail.size() is unsigned, so a text shorter
// than the tail would wrap to a huge position and compare would throw.
bool ends_with(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Counts only regular files directly inside the folder; subfolders are neither counted nor
// entered.
size_t files_in(const std::filesystem::path& folder) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// The outcome, pumping the panel's messages meanwhile as the program's loop would.
std::optional<RecordingOutcome> wait_for_outcome(RecordingHandle& handle) {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < end) {
        // Messages are pumped on every pass, before the poll, so the panel keeps working while
        // this thread waits.
        test::pump();
        RecvResult<RecordingOutcome> got = handle.poll_outcome();
        if (got.has_value()) return std::move(got.value);
        std::this_thread::sleep_for(10ms);
    }
    // Reached only when the deadline passes. A closed channel is not told apart from an empty one
    // above, so a worker that ended without an outcome also costs the full 20 s.
    return std::nullopt;
}

// Finds the button by running the panel's layout functions again, so the region must be the one
// the recording was started with.
void click_main_button(HWND panel, const ScreenRect& region) {
    const PanelLayout layout = compute_panel_layout(region, get_virtual_screen_rect());
    const Rect main = panel_pills(layout.bar_rect).main_button;
    // The middle of the button in client coordinates, as the mouse messages expect.
    const LPARAM at = MAKELPARAM((main.x() + main.right()) / 2, (main.y() + main.bottom()) / 2);
    // SendMessageW returns only after the window has handled the message, so the caller can check
    // the effect of the click at once.
    SendMessageW(panel, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(panel, WM_LBUTTONUP, 0, at);
}

TEST(RecordingWithoutEncoder, TheSelfTestVideoFailsWithTheSystemText) {
    test::TempDir folder("zelmot-noenc");
    auto written = write_test_video(folder.path() / "video.mp4");
    ASSERT_FALSE(written);
    EXPECT_TRUE(ends_with(written.error(), kInvalidParameter)) << written.error();
    EXPECT_EQ(files_in(folder.path()), 0u);
}

TEST(RecordingWithoutEncoder, AStartedRecordingFailsWithTheEncoderErrorAndNoFile) {
    test::TempDir folder("zelmot-noenc");
    // Both sides are odd here, 161 by 121, while the other tests use 160 by 120.
    const ScreenRect region{200, 200, 161, 121};
    auto handle = start_recording(region, folder.path() / "Запись-1.mp4", true, RGB(255, 235, 59), RepaintHandle());
    ASSERT_TRUE(handle) << handle.error();
    click_main_button((*handle)->panel_window(), region);
    EXPECT_TRUE((*handle)->start_time().has_value());
    const std::optional<RecordingOutcome> outcome = wait_for_outcome(**handle);
    ASSERT_TRUE(outcome.has_value()) << "no outcome";
    // get_if gives null for a saved or cancelled outcome, so the wrong kind stops the test at the
    // assertion instead of throwing.
    const auto* failed = std::get_if<RecordingFailed>(&*outcome);
    ASSERT_NE(failed, nullptr);
    EXPECT_TRUE(failed->text.starts_with("Ошибка кодирования MP4: ")) << failed->text;
    EXPECT_TRUE(ends_with(failed->text, kInvalidParameter)) << failed->text;
    // The release joins the worker, so the folder is counted when nothing can still write to it.
    handle->reset();
    EXPECT_EQ(files_in(folder.path()), 0u) << "neither the part file nor the video may be left";
    EXPECT_EQ(take_click_target(), nullptr);
}

TEST(RecordingWithoutEncoder, EndsBeforeTheStartAreCancelledWithoutAFile) {
    test::TempDir folder("zelmot-noenc");
    const ScreenRect region{200, 200, 160, 120};
    // The lambdas capture nothing and so convert to plain function pointers.
    struct Case {
        const char* name;
        void (*end)(RecordingHandleWin&);
    };
    const Case cases[] = {
        {"stop request", [](RecordingHandleWin& h) { h.request_stop(); }},
        {"panel closed", [](RecordingHandleWin& h) { SendMessageW(h.panel_window(), WM_CLOSE, 0, 0); }},
    };
    for (const Case& c : cases) {
        auto handle = start_recording(region, folder.path() / "Запись-2.mp4", true, std::nullopt, RepaintHandle());
        ASSERT_TRUE(handle) << handle.error();
        // The main button is not clicked, so the worker is still waiting for its start when either
        // ending reaches it.
        c.end(**handle);
        const std::optional<RecordingOutcome> outcome = wait_for_outcome(**handle);
        ASSERT_TRUE(outcome.has_value()) << c.name;
        EXPECT_TRUE(std::holds_alternative<RecordingCancelled>(*outcome)) << c.name;
        EXPECT_TRUE(IsWindow((*handle)->panel_window())) << c.name << ": the panel stays until the release";
        // Copied before the release, because the handle can no longer be asked for its window
        // afterwards.
        const HWND panel = (*handle)->panel_window();
        handle->reset();
        EXPECT_FALSE(IsWindow(panel)) << c.name;
    }
    EXPECT_EQ(files_in(folder.path()), 0u);
}

TEST(RecordingWithoutEncoder, ReleasingTheHandleStopsAWaitingRecording) {
    test::TempDir folder("zelmot-noenc");
    auto handle = start_recording({200, 200, 160, 120}, folder.path() / "Запись-3.mp4", true, std::nullopt,
                                  RepaintHandle());
    ASSERT_TRUE(handle) << handle.error();
    const HWND panel = (*handle)->panel_window();
    // No stop is requested and no outcome is read first: the release alone has to end the wait, or
    // its join would hang.
    handle->reset();  // joins the worker, which sees the stop while waiting for the start
    EXPECT_FALSE(IsWindow(panel));
    EXPECT_EQ(files_in(folder.path()), 0u);
}

}  // namespace
}  // namespace zelmot
