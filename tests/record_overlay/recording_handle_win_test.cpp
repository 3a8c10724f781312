// Releasing a recording's handle on the test bed's desktop: the stop request, then the mouse
// hook, then the join, and only then the panel. A worker of the test's own stands in for the
// recording thread and looks at what is still there while the main thread waits for it.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "capture/screen_capture_win.h"
#include "record_overlay/recording_win.h"
#include "support/message_pump_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 10s;  // a safety net, not a timing

// What the worker saw while the handle was being released.
struct SeenAtTheJoin {
    std::atomic<bool> stop_requested{false};
    std::atomic<bool> hook_gone{false};
    std::atomic<bool> panel_there{false};
};

TEST(RecordingHandleRelease, TheHookGoesBeforeTheJoinAndThePanelAfterIt) {
    const ScreenRect region{300, 250, 200, 100};
    auto control = std::make_shared<RecordingControl>();
    auto status = std::make_shared<RecordingStatus>();
    auto panel_state = std::make_shared<RecordingPanelState>();
    panel_state->region = region;
    auto last_click = std::make_shared<LastClick>();
    auto [start_tx, start_rx] = make_channel<RecordingStart>();
    auto [result_tx, result_rx] = make_channel<RecordingOutcome>();

    auto record = std::make_unique<RecordingPanelWindow>();
    record->start_sender = std::move(start_tx);
    record->panel_state = panel_state;
    record->control = control;
    record->status = status;
    record->last_click = last_click;
    auto panel = open_recording_panel(std::move(record));
    ASSERT_TRUE(panel) << panel.error();
    const HWND window = panel->window();
    test::pump_for(50ms);

    // "Начать запись": the hook goes in and the main thread's click target holds the last click.
    const Rect main = panel_pills(compute_panel_layout(region, get_virtual_screen_rect()).bar_rect).main_button;
    const LPARAM at = MAKELPARAM((main.x() + main.right()) / 2, (main.y() + main.bottom()) / 2);
    SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window, WM_LBUTTONUP, 0, at);
    test::pump();
    ASSERT_TRUE(start_rx.try_recv().has_value());
    ASSERT_EQ(last_click.use_count(), 2) << "held by this test and the click target";

    SeenAtTheJoin seen;
    std::thread worker([&seen, control, window, last_click = std::weak_ptr<LastClick>(last_click)] {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        while (!control->stop_requested() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
        seen.stop_requested = control->stop_requested();
        // The main thread is in the join from here on: the click target lets go only if the
        // hook was taken down first.
        while (last_click.use_count() > 1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(1ms);
        seen.hook_gone = last_click.use_count() == 1;
        seen.panel_there = IsWindow(window) != FALSE;
    });
    auto handle = std::make_unique<RecordingHandleWin>(std::move(result_rx), std::move(*panel), control, status,
                                                       std::move(worker));
    handle.reset();

    EXPECT_TRUE(seen.stop_requested);
    EXPECT_TRUE(seen.hook_gone) << "the mouse hook was still installed while the worker was joined";
    EXPECT_TRUE(seen.panel_there) << "the panel went before the worker was joined";
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(take_click_target(), nullptr);
}

}  // namespace
}  // namespace zelmot
