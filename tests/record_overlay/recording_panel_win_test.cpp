// The recording panel on the test bed's desktop: its window and shape, the press model
// through real window messages, the start (even region, start time, hook, start message),
// the stop requests, dragging the grip, the pixels it paints, and its release.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <memory>
#include <thread>

#include "capture/screen_capture_win.h"
#include "support/message_pump_win.h"
#include "record_overlay/recording_panel_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::pump_for;

// The narrowing to 16 bits keeps negative coordinates intact: -1 becomes 0xFFFF, which
// GET_X_LPARAM reads back as -1.
LPARAM at(int32_t x, int32_t y) { return MAKELPARAM(uint16_t(int16_t(x)), uint16_t(int16_t(y))); }

// Turns GetWindowRect's right and bottom edges into a width and height, so the result compares
// directly with a layout's window_rect. If the call fails, the zeroed RECT gives an all-zero
// rectangle.
ScreenRect window_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A panel over a region with the records a recording would share with it.
struct Panel {
    std::shared_ptr<RecordingPanelState> state = std::make_shared<RecordingPanelState>();
    std::shared_ptr<RecordingControl> control = std::make_shared<RecordingControl>();
    std::shared_ptr<RecordingStatus> status = std::make_shared<RecordingStatus>();
    // Stays null when the panel is built without highlighting.
    std::shared_ptr<LastClick> last_click;
    Receiver<RecordingStart> start_rx;
    // Members are destroyed in reverse order, so the guard goes before the receiver and before
    // this struct's references to the shared records.
    RecordingPanelGuard guard;
    HWND window = nullptr;

    explicit Panel(const ScreenRect& region, bool highlight = true) {
        // Set before the record is handed over, so the window opens on a state that already holds
        // its region.
        state->region = region;
        auto [start_tx, rx] = make_channel<RecordingStart>();
        start_rx = std::move(rx);
        auto record = std::make_unique<RecordingPanelWindow>();
        record->start_sender = std::move(start_tx);
        record->panel_state = state;
        record->control = control;
        record->status = status;
        // Without highlighting the record keeps its default last_click and ring_color, the case
        // WithoutHighlightingNoClickTarget depends on.
        if (highlight) {
            last_click = std::make_shared<LastClick>();
            record->last_click = last_click;
            record->ring_color = RGB(255, 235, 59);
        }
        auto opened = open_recording_panel(std::move(record));
        // EXPECT rather than ASSERT, because ASSERT returns from the function and a constructor
        // doesn't allow that. After a failure the guard keeps its default state and the test
        // carries on.
        EXPECT_TRUE(opened) << (opened ? "" : opened.error());
        if (opened) guard = std::move(*opened);
        window = guard.window();
        pump_for(50ms);
    }
    // Computed afresh from the shared region on each call, so after a start or a drag it gives the
    // geometry the window should have now, not the one it opened with.
    PanelLayout layout() const { return compute_panel_layout(state->copy_region(), get_virtual_screen_rect()); }
    PanelPills pills() const { return panel_pills(layout().bar_rect); }
    // A click with the window's messages, as the system would deliver it.
    void click(const Rect& pill) {
        // Pill rectangles are relative to the window's top-left corner, and their midpoints are
        // used as client coordinates without conversion.
        const int32_t x = (pill.x() + pill.right()) / 2, y = (pill.y() + pill.bottom()) / 2;
        // SendMessageW returns only after the window procedure has handled the message, so press
        // and release are complete before pump() dispatches whatever they queued.
        SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        SendMessageW(window, WM_LBUTTONUP, 0, at(x, y));
        pump();
    }
};

TEST(RecordingPanelWindow, ToolWindowShapedToTheRingAndThePills) {
    const ScreenRect region{200, 200, 400, 300};
    Panel panel(region);
    ASSERT_TRUE(panel.window);
    wchar_t name[64]{}, title[64]{};
    GetClassNameW(panel.window, name, 64);
    GetWindowTextW(panel.window, title, 64);
    EXPECT_STREQ(name, L"ZelmotikRecording");
    EXPECT_STREQ(title, L"Запись экрана");
    const LONG_PTR ex = GetWindowLongPtrW(panel.window, GWL_EXSTYLE);
    // Masking with the three flags first lets the window carry other extended styles without
    // failing the comparison.
    EXPECT_EQ(ex & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_TRUE(IsWindowVisible(panel.window));
    EXPECT_NE(GetForegroundWindow(), panel.window);
    EXPECT_EQ(window_rect(panel.window), panel.layout().window_rect);

    // GetWindowRgn copies into an existing region, so an empty one has to be created first. The
    // copy belongs to the test, which deletes it at the end.
    HRGN shape = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(panel.window, shape), ERROR);
    const PanelLayout layout = panel.layout();  // frame at (0, 30), bar at (0, 0)
    const PanelPills pills = panel.pills();
    struct Probe {
        int32_t x, y;
        bool inside;
    };
    // The 400 by 300 region with a 2-pixel ring on each side gives a 404 by 304 frame. Placed at
    // (0, 30), its last pixel is (403, 333), and the hole inside runs from (2, 32) to (401, 331).
    const Probe probes[] = {
        {0, 30, true},     {1, 100, true},                          // the ring's outer pixels
        {2, 100, false},   {200, 200, false},                       // the recorded area
        {403, 333, true},  {401, 331, false},                       // the far corner of the ring
        {(pills.main_button.x() + pills.main_button.right()) / 2, 15, true},
        {(pills.grip.x() + pills.grip.right()) / 2, 15, true},
        {(pills.close_button.x() + pills.close_button.right()) / 2, 15, true},
        {110, 15, false},  {50, 1, false},                          // between and above the pills
        {layout.bar_rect.right() + 20, 15, false},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(PtInRegion(shape, p.x, p.y) != FALSE, p.inside) << p.x << "," << p.y;
    }
    DeleteObject(shape);
}

TEST(RecordingPanelWindow, StartMakesTheRegionEvenAndTellsTheWorker) {
    Panel panel({300, 250, 101, 57});
    panel.click(panel.pills().main_button);
    // try_recv doesn't wait: the start message must already be in the channel when click()
    // returns.
    RecvResult<RecordingStart> start = panel.start_rx.try_recv();
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(start.value->region, (ScreenRect{300, 250, 100, 56}));
    // The rounded size must reach the shared state as well as the message. Odd sizes go down by
    // one, 101 to 100 and 57 to 56, and the corner stays put.
    EXPECT_EQ(panel.state->copy_region(), (ScreenRect{300, 250, 100, 56}));
    EXPECT_TRUE(panel.status->started_at.get().has_value());
    EXPECT_FALSE(panel.control->stop_requested());
    // The layout now comes from the even region, so this holds only if the window was resized
    // along with it.
    EXPECT_EQ(window_rect(panel.window), panel.layout().window_rect);

    // The hook's click target is the recording's last click: every button press lands there.
    for (WPARAM button : {WPARAM(WM_RBUTTONDOWN), WPARAM(WM_MBUTTONDOWN), WPARAM(WM_LBUTTONDOWN)}) {
        // Adding the message number to x gives each press its own position (926, 929, then 923),
        // so a click left over from the previous round can't satisfy the check.
        MSLLHOOKSTRUCT event{};
        event.pt = {410 + int(button), 290};
        // The handler is called directly with the arguments a low-level mouse hook receives, so no
        // real input is needed.
        handle_mouse_hook_event(HC_ACTION, button, reinterpret_cast<LPARAM>(&event));
        const std::optional<MouseClick> click = panel.last_click->copy();
        ASSERT_TRUE(click.has_value());
        EXPECT_EQ(click->x, 410 + int(button));
    }
    MSLLHOOKSTRUCT up{};
    up.pt = {1, 1};
    handle_mouse_hook_event(HC_ACTION, WM_LBUTTONUP, reinterpret_cast<LPARAM>(&up));
    EXPECT_NE(panel.last_click->copy()->x, 1) << "a release is no click";

    // "Стоп" now asks for the stop; a second start time is never written.
    const auto started = panel.status->started_at.get();
    panel.click(panel.pills().main_button);
    EXPECT_TRUE(panel.control->stop_requested());
    EXPECT_EQ(panel.status->started_at.get(), started);
    EXPECT_FALSE(panel.start_rx.try_recv().has_value());

    // Releasing the panel takes the hook and its click target away.
    panel.guard.release();
    // The window must be gone as soon as release() returns; no messages are pumped in between.
    EXPECT_FALSE(IsWindow(panel.window));
    EXPECT_EQ(take_click_target(), nullptr);
}

TEST(RecordingPanelWindow, WithoutHighlightingNoClickTarget) {
    Panel panel({300, 250, 100, 100}, false);
    panel.click(panel.pills().main_button);
    // The start doesn't depend on highlighting; only the click target is absent.
    EXPECT_TRUE(panel.start_rx.try_recv().has_value());
    EXPECT_EQ(take_click_target(), nullptr);
}

TEST(RecordingPanelWindow, PressesThatEndElsewhereDoNothing) {
    Panel panel({300, 250, 200, 100});
    const PanelPills pills = panel.pills();
    const int32_t main_x = pills.main_button.x() + 10, y = (pills.main_button.y() + pills.main_button.bottom()) / 2;
    // Released over the grip.
    SendMessageW(panel.window, WM_LBUTTONDOWN, MK_LBUTTON, at(main_x, y));
    // Down on one pill and up on another must trigger neither of them.
    SendMessageW(panel.window, WM_LBUTTONUP, 0, at(pills.grip.x() + 20, y));
    // The capture lost in between: the press is abandoned.
    SendMessageW(panel.window, WM_LBUTTONDOWN, MK_LBUTTON, at(main_x, y));
    // The release that follows is over the main button again, so only the lost capture can explain
    // why no start happens.
    SendMessageW(panel.window, WM_CAPTURECHANGED, 0, 0);
    SendMessageW(panel.window, WM_LBUTTONUP, 0, at(main_x, y));
    pump();
    EXPECT_FALSE(panel.start_rx.try_recv().has_value());
    EXPECT_FALSE(panel.status->started_at.get().has_value());
    EXPECT_FALSE(panel.control->stop_requested());
}

TEST(RecordingPanelWindow, CloseButtonAndWindowCloseOnlyRequestTheStop) {
    {
        // The inner scope destroys this panel before the second one opens.
        Panel panel({300, 250, 200, 100});
        panel.click(panel.pills().close_button);
        EXPECT_TRUE(panel.control->stop_requested());
        EXPECT_FALSE(panel.start_rx.try_recv().has_value());
    }
    Panel panel({300, 250, 200, 100});
    // DefWindowProc would destroy the window on WM_CLOSE, so the panel has to handle the message
    // itself for the window to survive.
    SendMessageW(panel.window, WM_CLOSE, 0, 0);
    pump();
    EXPECT_TRUE(panel.control->stop_requested());
    EXPECT_TRUE(IsWindow(panel.window)) << "the window stays until the recording is released";
}

TEST(RecordingPanelWindow, AFullScreenRegionCanBeStarted) {
    const ScreenRect desk = get_virtual_screen_rect();
    Panel panel(desk);
    const PanelLayout layout = panel.layout();
    // Only the 2-pixel ring reaches above the desktop. A bar above the region would put the top 32
    // pixels higher, as 250 becomes 218 for the smaller regions here.
    EXPECT_EQ(layout.window_rect.y(), desk.y() - 2);
    panel.click(panel.pills().main_button);
    EXPECT_TRUE(panel.start_rx.try_recv().has_value());
}

TEST(RecordingPanelWindow, DraggingTheGripMovesTheRegion) {
    Panel panel({300, 250, 200, 100});
    const PanelLayout layout = panel.layout();
    const Rect grip = panel.pills().grip;
    const int32_t x = grip.x() + 30, y = (grip.y() + grip.bottom()) / 2;
    // The same grip point in screen coordinates. The cursor is moved along with every message, so
    // the window sees the same position whichever of the two it reads.
    const POINT screen{layout.window_rect.x() + x, layout.window_rect.y() + y};
    SetCursorPos(screen.x, screen.y);
    SendMessageW(panel.window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
    SetCursorPos(screen.x + 40, screen.y + 25);
    SendMessageW(panel.window, WM_MOUSEMOVE, MK_LBUTTON, at(x + 40, y + 25));
    SendMessageW(panel.window, WM_LBUTTONUP, 0, at(x + 40, y + 25));
    pump();
    // The region moves by exactly the cursor's travel, 300 + 40 and 250 + 25, and keeps its size.
    EXPECT_EQ(panel.state->copy_region(), (ScreenRect{340, 275, 200, 100}));
    EXPECT_EQ(window_rect(panel.window), panel.layout().window_rect);
    EXPECT_FALSE(panel.start_rx.try_recv().has_value()) << "a drag is no click";
}

// The pixel of the screen at a point, blue-green-red as a COLORREF.
COLORREF screen_pixel(int32_t x, int32_t y) {
    // A null window gives the DC of the whole screen, so the pixel read is what is actually
    // displayed there, whichever window painted it.
    HDC screen = GetDC(nullptr);
    const COLORREF c = GetPixel(screen, x, y);
    ReleaseDC(nullptr, screen);
    return c;
}

// The middle row of a pill is halfway down its ramp from the lighter top to the darker bottom.
uint32_t mid_colour(uint32_t color, const Rect& pill) {
    const uint32_t base = pill_base_color(color, false);
    const int32_t h = pill.height();
    return pill_row_color(pill_top_color(base), pill_bottom_color(base), h / 2, h);
}

// The ring and the pills on the screen where the panel's region puts them now.
void expect_painted(const Panel& panel, uint32_t main_color, const char* when) {
    const PanelLayout layout = panel.layout();
    const ScreenRect& w = layout.window_rect;
    for (const Rect& side : panel_ring(layout.frame_rect)) {
        // Window-relative midpoints shifted to the screen. A side 2 pixels thick at x 0 to 2 is
        // sampled at column 1, inside the ring.
        const int32_t x = w.x() + (side.x() + side.right()) / 2, y = w.y() + (side.y() + side.bottom()) / 2;
        EXPECT_EQ(screen_pixel(x, y), kPanelFrameColor) << when << ": the ring at " << x << "," << y;
    }
    const PanelPills pills = panel.pills();
    // One row serves all three samples, which relies on the pills sharing the same vertical
    // extent.
    const int32_t mid_y = w.y() + (pills.grip.y() + pills.grip.bottom()) / 2;
    EXPECT_EQ(screen_pixel(w.x() + pills.main_button.right() - 3, mid_y), mid_colour(main_color, pills.main_button))
        << when;
    EXPECT_EQ(screen_pixel(w.x() + pills.grip.right() - 3, mid_y), mid_colour(kPanelGripColor, pills.grip)) << when;
    EXPECT_EQ(screen_pixel(w.x() + pills.grip.x() + 6, mid_y), kPanelGripDotColor) << when;
}

TEST(RecordingPanelWindow, PaintsTheFrameAndThePills) {
    Panel panel({300, 250, 200, 100});
    // Gives the paint messages time to be dispatched and the result time to reach the screen
    // before pixels are read.
    pump_for(300ms);
    expect_painted(panel, kPanelStartColor, "before the start");
    panel.click(panel.pills().main_button);
    pump_for(300ms);
    expect_painted(panel, kPanelStopColor, "after the start");
}

// The window repaints only what a drag changed inside it: the ring must still show in full
// where the region is now, and nowhere it was.
TEST(RecordingPanelWindow, AfterADragTheRingShowsWhereTheRegionIs) {
    Panel panel({300, 250, 200, 100});
    pump_for(300ms);
    const auto drag = [&](int32_t x, int32_t y, int32_t dx, int32_t dy) {
        // Taken once, before the press, so the cursor's path is measured from where the window
        // stood even if it moves during the drag.
        const ScreenRect w = panel.layout().window_rect;
        SetCursorPos(w.x() + x, w.y() + y);
        SendMessageW(panel.window, WM_LBUTTONDOWN, MK_LBUTTON, at(x, y));
        for (int step = 1; step <= 4; ++step) {
            // Integer division truncates the steps between, so -30 goes -7, -15, -22, -30, but the
            // fourth step always lands on the full distance.
            SetCursorPos(w.x() + x + dx * step / 4, w.y() + y + dy * step / 4);
            SendMessageW(panel.window, WM_MOUSEMOVE, MK_LBUTTON, at(x + dx * step / 4, y + dy * step / 4));
            // Lets the window repaint between steps, so leftovers from intermediate positions
            // would show up too.
            pump();
        }
        SendMessageW(panel.window, WM_LBUTTONUP, 0, at(x + dx, y + dy));
        pump_for(300ms);
    };
    const Rect frame = panel.layout().frame_rect;  // (0, 30)-(204, 134), the window at (298, 218)
    drag(frame.right() - 1, 80, -40, 0);                 // the right edge in
    ASSERT_EQ(panel.state->copy_region(), (ScreenRect{300, 250, 160, 100}));
    expect_painted(panel, kPanelStartColor, "after the right edge");
    // Column 203 of the old frame, now outside the narrower one.
    EXPECT_NE(screen_pixel(298 + 203, 218 + 80), kPanelFrameColor) << "the right side where it was";

    // This frame predates the first drag but still fits: moving the right edge changed neither its
    // left side nor its bottom. The region's left goes from 300 to 270, its width from 160 to 190
    // and its height from 100 to 125.
    drag(frame.x(), frame.bottom() - 1, -30, 25);  // the bottom-left corner out
    ASSERT_EQ(panel.state->copy_region(), (ScreenRect{270, 250, 190, 125}));
    expect_painted(panel, kPanelStartColor, "after the corner");
    EXPECT_NE(screen_pixel(298 + 100, 218 + 133), kPanelFrameColor) << "the bottom side where it was";

    // Read again because the earlier drags changed the region the bar is placed by.
    const Rect grip = panel.pills().grip;
    drag(grip.x() + 30, (grip.y() + grip.bottom()) / 2, 60, 45);  // the whole region
    ASSERT_EQ(panel.state->copy_region(), (ScreenRect{330, 295, 190, 125}));
    expect_painted(panel, kPanelStartColor, "after the move");
    // The old window began at x 268 and the moved one begins at 328, so this pixel lies outside
    // the panel and must have been uncovered by the move.
    EXPECT_NE(screen_pixel(268, 300), kPanelFrameColor) << "the left side where it was";
}

}  // namespace
}  // namespace zelmot
