// The drag outline on the test bed's desktop: made only with an owner, hidden until
// placed, a red frame over a see-through inside, and never in the way of the mouse.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "support/message_pump_win.h"
#include "capture/drag_outline_win.h"
#include "capture/region_selection.h"
#include "capture/screen_capture_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::pump_for;

// A green window standing in for the editor (the outline's owner) below the outline.
class OwnerWindow {
public:
    explicit OwnerWindow(const ScreenRect& r) {
        static HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = green;
            wc.lpszClassName = L"ZelmotTestOwner";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        window_ = CreateWindowExW(0, L"ZelmotTestOwner", L"owner", WS_POPUP | WS_VISIBLE, r.x(), r.y(), r.width(),
                                  r.height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_TRUE(window_);
        SetForegroundWindow(window_);
    }
    ~OwnerWindow() { DestroyWindow(window_); }
    HWND get() const { return window_; }

private:
    HWND window_ = nullptr;
};

Rgba8 screen_pixel(int32_t x, int32_t y) {
    const ScreenRect one{x, y, 1, 1};
    auto surface = create_capture_surface(one);
    EXPECT_TRUE(surface);
    if (!surface || !grab_screen_into(*surface, one, false, {})) return {};
    return bgrx_to_rgba(surface->pixels(), 1, 1).at(0, 0);
}

TEST(DragOutlineWindow, NeedsAnOwner) { EXPECT_FALSE(create_drag_outline(nullptr)); }

TEST(DragOutlineWindow, FrameOverASeeThroughInside) {
    OwnerWindow owner({50, 50, 500, 400});
    pump_for(100ms);
    auto outline = create_drag_outline(owner.get());
    ASSERT_TRUE(outline);
    HWND window = outline->window();
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_EQ(GetWindow(window, GW_OWNER), owner.get());
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    for (LONG_PTR bit : {LONG_PTR(WS_EX_NOACTIVATE), LONG_PTR(WS_EX_LAYERED), LONG_PTR(WS_EX_TOOLWINDOW),
                         LONG_PTR(WS_EX_TRANSPARENT)}) {
        EXPECT_TRUE(ex & bit) << bit;
    }
    EXPECT_FALSE(outline->last_rect());

    const ScreenRect rect{100, 100, 300, 200};
    move_drag_outline(*outline, rect);
    pump_for(200ms);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(outline->last_rect(), rect);
    EXPECT_EQ(GetForegroundWindow(), owner.get()) << "the outline never takes the focus";

    const Rgba8 red{240, 40, 45, 255};
    const Rgba8 green{0, 160, 0, 255};
    struct Probe {
        int32_t x, y;
        Rgba8 want;
    };
    const Probe probes[] = {
        {rect.x(), rect.y() + 100, red},                       // outer frame line
        {rect.x() + 1, rect.y() + 100, red},                   // inner frame line
        {rect.x() + rect.width() - 1, rect.y() + 150, red},
        {rect.x() + rect.width() - 2, rect.y() + rect.height() - 2, red},
        {rect.x() + 2, rect.y() + 100, green},                 // inside: the owner shows through
        {rect.x() + 150, rect.y() + 120, green},
    };
    for (const Probe& p : probes) {
        Rgba8 got = screen_pixel(p.x, p.y);
        got.a = 255;
        EXPECT_EQ(got, p.want) << p.x << "," << p.y;
    }
    // The mouse goes through the frame to the window below.
    EXPECT_EQ(WindowFromPoint(POINT{rect.x(), rect.y() + 100}), owner.get());
    EXPECT_EQ(WindowFromPoint(POINT{rect.x() + 150, rect.y() + 120}), owner.get());
    // The label's box sits centred on the top edge.
    Rgba8 label = screen_pixel(rect.x() + rect.width() / 2, rect.y() + 3);
    EXPECT_NE(label, green);

    // A pure move keeps the window and its picture.
    const ScreenRect moved{120, 90, 300, 200};
    move_drag_outline(*outline, moved);
    pump_for(100ms);
    RECT r{};
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, 120);
    EXPECT_EQ(r.top, 90);
    EXPECT_EQ(r.right - r.left, 300);

    outline.reset();
    EXPECT_FALSE(IsWindow(window));
}

}  // namespace
}  // namespace zelmot
