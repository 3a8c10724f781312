// Pinned windows on the test bed's desktop: topmost above a window that takes the
// foreground, the image's exact pixels at 1:1, the wheel and the reset, and every way of
// closing one leaves no window behind.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "support/message_pump_win.h"
#include "capture/screen_capture_win.h"
#include "editor/editor_document.h"
#include "capture/region_selection.h"
#include "pinned/pin_geometry.h"
#include "pinned/pinned_window_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::pump_for;

// Creates real pinned windows, drives them with messages and menu commands, and checks the result
// through the system's own view of them: styles, rectangles, captured pixels and whether the
// handle still exists. Windows belong to the test's thread, so it pumps messages between acting
// and checking. CountingRepaint stands on the receiving end of the repaint handle and counts the
// wake-ups that closing a window causes; the count is atomic.
struct CountingRepaint final : RepaintTarget {
    std::atomic<int> requests{0};
    void request_repaint(std::string_view, std::chrono::milliseconds) override { ++requests; }
};

// Neighbouring pixels differ, so a shift or any scaling shows up as wrong colours. The channels
// wrap at 256: red at x = 37 is 259, stored as 3. Alpha is opaque throughout.
RgbaBitmap pattern(int32_t w, int32_t h) {
    RgbaBitmap image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) image.set(x, y, {uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3), 255});
    }
    return image;
}

// The outer rectangle in screen coordinates, frame included, turned from edges into origin and
// size: edges 40, 30, 856, 519 become 816 by 489 at 40, 30.
ScreenRect window_rect(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

// A plain white window that takes the foreground.
class CoverWindow {
public:
    explicit CoverWindow(const ScreenRect& r) {
        // A class name can be registered once per process, so the static runs the registration for
        // the first window and later ones reuse it.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = L"ZelmotTestCover";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // A popup without a frame, so the rectangle passed in is covered entirely by the white
        // client area.
        window_ = CreateWindowExW(0, L"ZelmotTestCover", L"cover", WS_POPUP | WS_VISIBLE, r.x(), r.y(), r.width(),
                                  r.height(), nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_TRUE(window_);
        SetForegroundWindow(window_);
    }
    ~CoverWindow() { DestroyWindow(window_); }

private:
    HWND window_ = nullptr;
};

TEST(PinnedWindow, TopmostWithTheImagesExactPixels) {
    auto repaint = std::make_shared<CountingRepaint>();
    const RgbaBitmap image = pattern(300, 200);
    auto pin = create_pin_window(image, RepaintHandle(repaint));
    ASSERT_TRUE(pin) << pin.error();
    HWND window = (*pin)->window();
    // Gives the window time to be shown and painted before it is inspected.
    pump_for(100ms);

    wchar_t class_name[64]{};
    GetClassNameW(window, class_name, 64);
    EXPECT_STREQ(class_name, L"ZelmotikPin");
    wchar_t title[64]{};
    GetWindowTextW(window, title, 64);
    EXPECT_STREQ(title, L"Закреплённый скриншот");
    EXPECT_TRUE(IsWindowVisible(window));
    const LONG_PTR ex = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_TRUE(ex & WS_EX_TOPMOST);
    EXPECT_TRUE(ex & WS_EX_TOOLWINDOW);
    EXPECT_NE(GetForegroundWindow(), window) << "shown without activation";
    // The expected outer size is the image plus 16 in width and 39 in height: 300 by 200 becomes
    // 316 by 239.
    EXPECT_EQ(window_rect(window).width(), 316);
    EXPECT_EQ(window_rect(window).height(), 239);

    // Client area exactly the image: drawn 1:1, so every pixel must match.
    RECT frame{0, 0, 300, 200};
    // Works out the outer size that this window's styles need for a 300 by 200 client area. The
    // left and top edges can come out negative, so the size is taken as a difference of edges.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongPtrW(window, GWL_STYLE)), FALSE, DWORD(ex));
    SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    const ScreenRect client{origin.x, origin.y, 300, 200};
    RECT got_client{};
    GetClientRect(window, &got_client);
    // Asserted, because with another client size the image would be scaled and the pixel
    // comparison would mean nothing.
    ASSERT_EQ(got_client.right, 300);
    ASSERT_EQ(got_client.bottom, 200);

    // Reaches 20 pixels past the client area on each side. Were the pin not topmost, the capture
    // would show white in place of the image.
    CoverWindow cover({client.x() - 20, client.y() - 20, client.width() + 40, client.height() + 40});
    pump_for(300ms);

    auto surface = create_capture_surface(client);
    ASSERT_TRUE(surface) << surface.error();
    ASSERT_TRUE(grab_screen_into(*surface, client, false, {}));
    RgbaBitmap shown = bgrx_to_rgba(surface->pixels(), client.width(), client.height());
    int wrong = 0;
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = 0; x < image.width; ++x) {
            Rgba8 want = image.at(x, y);
            Rgba8 got = shown.at(x, y);
            // Alpha is cleared on both sides, so colour alone is compared; a screen capture
            // carries no useful alpha.
            got.a = want.a = 0;
            // The counter moves only on a mismatch. The first five are reported by position and
            // the rest just counted, which keeps a wholly wrong image from flooding the log.
            if (got != want && wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST(PinnedWindow, WheelZoomsAndResetKeepsThePlace) {
    auto pin = create_pin_window(pattern(1600, 900), {});
    ASSERT_TRUE(pin) << pin.error();
    HWND window = (*pin)->window();
    EXPECT_EQ((*pin)->shared().display_width, 800);
    EXPECT_EQ((*pin)->shared().display_height, 450);
    // A known origin makes the later checks exact: zooming must leave the top-left corner at 40,
    // 30.
    SetWindowPos(window, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    const ScreenRect first = window_rect(window);
    ASSERT_EQ(first, (ScreenRect{40, 30, 816, 489}));

    SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(window_rect(window), (ScreenRect{40, 30, 913, 547}));
    // The window answers the size-limit message with the wheel's own limits, so neither the
    // system's tracking size (about the screen's) nor its minimum (a caption's width) stops it
    // first; each side stops on its own.
    for (int i = 0; i < 20; ++i) SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(window_rect(window), (ScreenRect{40, 30, 3600, 2400}));
    // The negative step travels in the high word and is read back as signed. Sixty steps are
    // enough to come down from the upper limit to 100 by 100.
    for (int i = 0; i < 60; ++i) SendMessageW(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(window_rect(window), (ScreenRect{40, 30, 100, 100}));

    // Moved first, so that a reset returning to the earlier position would be caught. The size
    // goes back to the first fit, 816 by 489.
    SetWindowPos(window, nullptr, 70, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    apply_pin_menu_command(window, uint32_t(PinMenuItem::ResetZoom));
    EXPECT_EQ(window_rect(window), (ScreenRect{70, 60, 816, 489}));
    EXPECT_FALSE((*pin)->closed());
}

// Dropped means that the owner lets go of the pin while its window is still open; the others close
// the window and leave the pin object alive.
enum class CloseBy { Escape, MenuClose, MenuReturn, CaptionClose, Dropped };

TEST(PinnedWindow, EveryWayOfClosingLeavesNoWindow) {
    struct Case {
        CloseBy by;
        bool return_to_editor;
    };
    const Case cases[] = {{CloseBy::Escape, false},
                          {CloseBy::MenuClose, false},
                          {CloseBy::MenuReturn, true},
                          {CloseBy::CaptionClose, false},
                          {CloseBy::Dropped, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.by));
        auto repaint = std::make_shared<CountingRepaint>();
        auto pin = create_pin_window(pattern(64, 48), RepaintHandle(repaint));
        ASSERT_TRUE(pin) << pin.error();
        HWND window = (*pin)->window();
        auto made = make_document_from_file(pattern(64, 48));
        ASSERT_TRUE(made) << made.error();
        // Shared with the pin below, so the use count tells later whether the pin has let go of
        // it.
        auto document = std::make_shared<EditorDocument>(std::move(*made));
        (*pin)->set_document(document);
        switch (c.by) {
            case CloseBy::Escape: SendMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0); break;
            case CloseBy::MenuClose: apply_pin_menu_command(window, uint32_t(PinMenuItem::Close)); break;
            case CloseBy::MenuReturn: apply_pin_menu_command(window, uint32_t(PinMenuItem::ReturnToEditor)); break;
            case CloseBy::CaptionClose: SendMessageW(window, WM_CLOSE, 0, 0); break;
            case CloseBy::Dropped: pin->reset(); break;
        }
        // Lets messages still in the queue be handled before the handle is tested.
        pump_for(20ms);
        EXPECT_FALSE(IsWindow(window));
        // The pin object no longer exists here, so nothing can be asked of it. What remains to
        // check is that the test holds the last reference to the document.
        if (c.by == CloseBy::Dropped) {
            EXPECT_EQ(document.use_count(), 1) << "the document is released with the entry";
            continue;
        }
        EXPECT_TRUE((*pin)->closed());
        EXPECT_GE(repaint->requests.load(), 1) << "the frame logic is woken";
        EXPECT_EQ((*pin)->return_to_editor_requested(), c.return_to_editor);
        // Taking the document hands back the very object that was set and leaves the pin without
        // one.
        EXPECT_EQ((*pin)->take_document(), document);
        EXPECT_FALSE((*pin)->has_document());
        pin->reset();  // must not destroy anything twice
    }
}

TEST(PinnedWindow, OtherKeysDoNotClose) {
    auto pin = create_pin_window(pattern(10, 10), {});
    ASSERT_TRUE(pin) << pin.error();
    // An ordinary key goes down the same path as Escape but must leave the window and the pin's
    // state alone.
    SendMessageW((*pin)->window(), WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(IsWindow((*pin)->window()));
    EXPECT_FALSE((*pin)->closed());
}

}  // namespace
}  // namespace zelmot
