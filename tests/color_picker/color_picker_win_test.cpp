// The picker on the test bed's screen, driven with synthetic input over a window of a
// known colour.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/message_pump_win.h"
#include "color_picker/color_picker_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::pump_for;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 15s;  // safety net only: a broken picker fails instead of hanging

// A frameless window filled with one colour; also stands in for the editor as the owner.
class SolidWindow {
public:
    SolidWindow(int x, int y, int w, int h, COLORREF color, DWORD ex_style = 0) : brush_(CreateSolidBrush(color)) {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &SolidWindow::proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ZelmotTestSolid";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        window_ = CreateWindowExW(ex_style, L"ZelmotTestSolid", L"solid", WS_POPUP, x, y, w, h, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), this);
        EXPECT_TRUE(window_);
        if (ex_style & WS_EX_LAYERED) SetLayeredWindowAttributes(window_, 0, 255, LWA_ALPHA);
        ShowWindow(window_, (ex_style & WS_EX_NOACTIVATE) ? SW_SHOWNOACTIVATE : SW_SHOW);
        if (!(ex_style & WS_EX_NOACTIVATE)) SetForegroundWindow(window_);
        UpdateWindow(window_);
        GdiFlush();
        pump_for(300ms);
    }
    SolidWindow(const SolidWindow&) = delete;
    SolidWindow& operator=(const SolidWindow&) = delete;
    ~SolidWindow() {
        if (window_) DestroyWindow(window_);
        DeleteObject(brush_);
        pump();
    }
    HWND get() const { return window_; }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<SolidWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        if (message == WM_PAINT && self) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            FillRect(dc, &ps.rcPaint, self->brush_);
            EndPaint(window, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HBRUSH brush_ = nullptr;
    HWND window_ = nullptr;
};

class RecordedRepaints : public RepaintTarget {
public:
    void request_repaint(std::string_view viewport_id, std::chrono::milliseconds) override {
        std::lock_guard lock(mutex_);
        ids_.emplace_back(viewport_id);
    }
    std::vector<std::string> ids() {
        std::lock_guard lock(mutex_);
        return ids_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> ids_;
};

void mouse_button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(in));
}
void key(WORD vk) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

// Polls as the editor does, once per "frame", until an outcome arrives.
PickerResult poll(ColorPickerHandle& picker) {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
        pump();
        const PickerResult got = picker.take_result();
        if (got.kind() != PickerKind::Pending) return got;
        std::this_thread::sleep_for(5ms);
    }
    return {};
}

// The coloured window belongs to another thread, as another program's window would: it
// redraws itself while the picker's thread reads the screen.
class ForeignSolidWindow {
public:
    ForeignSolidWindow(int x, int y, int w, int h, COLORREF color, DWORD ex_style = 0) {
        std::promise<void> ready;
        auto shown = ready.get_future();
        thread_ = std::thread([&, x, y, w, h, color, ex_style] {
            thread_id_ = GetCurrentThreadId();
            SolidWindow window(x, y, w, h, color, ex_style);
            window_ = window.get();
            ready.set_value();
            MSG msg;
            while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
        });
        shown.wait();
    }
    ~ForeignSolidWindow() {
        PostThreadMessageW(thread_id_, WM_QUIT, 0, 0);
        thread_.join();
    }
    HWND get() const { return window_; }

private:
    std::thread thread_;
    DWORD thread_id_ = 0;
    HWND window_ = nullptr;
};

TEST(ColorPickerWindow, OutcomeOfEachWayOut) {
    const ForeignSolidWindow colour(0, 0, 240, 160, RGB(0x2A, 0x9C, 0xD7));
    const SolidWindow editor(300, 0, 100, 100, RGB(0, 0, 0));
    const auto click = [](DWORD down, DWORD up) {
        return [=] {
            SetCursorPos(120, 80);
            pump_for(60ms);
            mouse_button(down);
            mouse_button(up);
        };
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        PickerResult outcome;
    } cases[] = {
        {"right click cancels", click(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP),
         PickerResult::of(PickerKind::Cancelled)},
        {"escape cancels", [] { key(VK_ESCAPE); }, PickerResult::of(PickerKind::Cancelled)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetForegroundWindow(editor.get());
        pump_for(100ms);
        auto repaints = std::make_shared<RecordedRepaints>();
        auto picker = start_color_picker(editor.get(), RepaintHandle(repaints), "editor");
        ASSERT_TRUE(picker);
        HWND window = FindWindowW(kColorPickerWindowClass, nullptr);
        ASSERT_EQ(window, picker->window());
        EXPECT_EQ(GetForegroundWindow(), window);
        EXPECT_EQ(GetWindow(window, GW_OWNER), editor.get());
        pump_for(100ms);
        c.act();
        EXPECT_EQ(poll(*picker), c.outcome);
        EXPECT_FALSE(IsWindowVisible(window));  // hidden until its owner closes it
        EXPECT_EQ(repaints->ids(), std::vector<std::string>{"editor"});
        EXPECT_EQ(picker->take_result().kind(), PickerKind::Pending);
        picker.reset();
        EXPECT_FALSE(IsWindow(window));
    }
}

// The main path: a left click hides the picker and reads the live pixel under the cursor.
// The known colour is another thread's window that lets the mouse through and stays above
// the picker, so hiding the picker uncovers nothing that would have to be redrawn before the
// read: the pixel is on the screen, painted and flushed, all along.
TEST(ColorPickerWindow, LeftClickReadsTheColourOfTheWindowUnderTheCursor) {
    const SolidWindow editor(300, 0, 100, 100, RGB(0, 0, 0));
    const ForeignSolidWindow colour(0, 0, 240, 160, RGB(0x2A, 0x9C, 0xD7),
                                    WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
    SetForegroundWindow(editor.get());
    pump_for(100ms);
    auto repaints = std::make_shared<RecordedRepaints>();
    auto picker = start_color_picker(editor.get(), RepaintHandle(repaints), "editor");
    ASSERT_TRUE(picker);
    SetWindowPos(colour.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SetCursorPos(120, 80);
    pump_for(200ms);
    ASSERT_EQ(GetForegroundWindow(), picker->window());
    ASSERT_EQ(WindowFromPoint(POINT{120, 80}), picker->window()) << "the click goes through the colour to the picker";
    mouse_button(MOUSEEVENTF_LEFTDOWN);
    mouse_button(MOUSEEVENTF_LEFTUP);
    EXPECT_EQ(poll(*picker), PickerResult::picked(0x2A, 0x9C, 0xD7));
    EXPECT_FALSE(IsWindowVisible(picker->window()));
    EXPECT_EQ(repaints->ids(), std::vector<std::string>{"editor"});
}

// The owner takes its owned windows with it; the handle then leaves the stale window handle
// alone when it is dropped.
TEST(ColorPickerWindow, OwnerDestroyedFirstLeavesTheHandleNothingToDestroy) {
    auto editor = std::make_unique<SolidWindow>(0, 0, 100, 100, RGB(0, 0, 0));
    auto picker = start_color_picker(editor->get(), RepaintHandle(), "editor");
    ASSERT_TRUE(picker);
    const HWND window = picker->window();
    EXPECT_TRUE(picker->window_exists());
    editor.reset();
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(picker->window_exists());
    picker.reset();
}

TEST(ColorPickerWindow, NoOwnerNoPicker) {
    EXPECT_EQ(start_color_picker(nullptr, RepaintHandle(), "editor"), nullptr);
    EXPECT_EQ(FindWindowW(kColorPickerWindowClass, nullptr), nullptr);
}

TEST(ColorPickerWindow, ClosingTheWindowCancels) {
    const SolidWindow editor(0, 0, 100, 100, RGB(0, 0, 0));
    auto picker = start_color_picker(editor.get(), RepaintHandle(), "editor");
    ASSERT_TRUE(picker);
    SendMessageW(picker->window(), WM_CLOSE, 0, 0);
    EXPECT_EQ(picker->take_result(), PickerResult::of(PickerKind::Cancelled));
    EXPECT_TRUE(IsWindow(picker->window()));  // only its owner destroys it
}

}  // namespace
}  // namespace zelmot
