// The overlay on the test bed's screen, driven with synthetic input. A pattern window gives
// the screen pixels that can be told apart.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "support/message_pump_win.h"
#include "base/editor_presented.h"
#include "capture/region_selection.h"
#include "capture/region_selection_win.h"
#include "capture/screen_capture_win.h"
#include "base/image_codecs.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::pump;
using test::pump_for;
using Clock = std::chrono::steady_clock;

// Safety nets only: a broken overlay fails the test instead of hanging it.
constexpr auto kPatience = 15s;

// Handles this thread's messages before testing pred, so a condition that depends on a message is
// seen in the same round. Returns true at the first success and false once kPatience has passed.
// Some callers drop the result and check the state they waited for instead.
template <typename Pred>
bool pump_until(Pred pred) {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
        pump();
        if (pred()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

// The casts keep each value modulo 256, so the pattern repeats over distance while adjacent pixels
// differ: (60, 60) gives 420, 300 and 360, stored as 164, 44 and 104. Painting and the later pixel
// check share this function, so the result must depend on the window coordinates alone.
Rgba8 pattern_at(int x, int y) { return {uint8_t(x * 7), uint8_t(y * 5), uint8_t((x + y) * 3), 255}; }

// A frameless window painted with a pattern that differs at every nearby pixel.
class PatternWindow {
public:
    PatternWindow(int x, int y, int w, int h) : width_(w), height_(h) {
        // A class name can be registered once per process, so the static does it for the first
        // window and later windows reuse the result. A second RegisterClassW with this name would
        // fail.
        static bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &PatternWindow::proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.lpszClassName = L"ZelmotTestPattern";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        // Filled before CreateWindowExW, because WM_PAINT reads this buffer and can arrive as soon
        // as the window exists.
        bgrx_.resize(size_t(w) * size_t(h) * 4);
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const Rgba8 c = pattern_at(px, py);
                uint8_t* p = &bgrx_[(size_t(py) * size_t(w) + size_t(px)) * 4];
                // A 32-bit BI_RGB bitmap holds blue, green, red and an unused byte, in that order.
                p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0;
            }
        }
        window_ = CreateWindowExW(0, L"ZelmotTestPattern", L"pattern", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), this);
        EXPECT_TRUE(window_);
        SetForegroundWindow(window_);
        // Paints at once if an update is pending; the pump after it handles the remaining messages
        // before a test grabs the screen.
        UpdateWindow(window_);
        pump_for(300ms);
    }
    ~PatternWindow() {
        // DestroyWindow works only on the thread that created the window, so the object has to be
        // destroyed on the test's thread.
        if (window_) DestroyWindow(window_);
        pump();
    }
    HWND get() const { return window_; }
    ScreenRect rect() const {
        RECT r{};
        GetWindowRect(window_, &r);
        // GetWindowRect's right and bottom edges lie just outside the window, so 40 to 640 is a
        // width of 600.
        return {r.left, r.top, r.right - r.left, r.bottom - r.top};
    }

private:
    static LRESULT CALLBACK proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        // The object's pointer, passed as the last CreateWindowExW argument, is stored here.
        // Messages sent before this one find null below and go to DefWindowProcW. WM_NCCREATE goes
        // there too, since its default result lets creation continue.
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<PatternWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_PAINT && self) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            BITMAPINFO info{};
            // The negative height makes the bitmap top-down, so the first row of bgrx_ is the
            // window's top row.
            info.bmiHeader = {sizeof(BITMAPINFOHEADER), self->width_, -self->height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
            SetDIBitsToDevice(dc, 0, 0, self->width_, self->height_, 0, 0, 0, self->height_, self->bgrx_.data(), &info,
                              DIB_RGB_COLORS);
            EndPaint(window, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND) return 1;
        return DefWindowProcW(window, message, wparam, lparam);
    }

    HWND window_ = nullptr;
    int width_, height_;
    std::vector<uint8_t> bgrx_;
};

// One selection thread, as begin_capture starts it.
class RunningSelection {
public:
    // Keeps the receiving end for outcomes and the sending end for the editor's report, and gives
    // the thread the opposite ends. busy_ is raised before the thread starts; raised later, it
    // could overwrite the thread's own reset. std::thread copies its arguments, so finish() relies
    // on the copied flag sharing its state with busy_.
    RunningSelection(ScreenRect area, CaptureMode mode) {
        auto [outcome_tx, outcome_rx] = make_channel<CaptureOutcome>();
        auto [presented_tx, presented_rx] = make_channel<EditorPresented>();
        outcome_rx_ = std::move(outcome_rx);
        presented_tx_ = std::move(presented_tx);
        busy_.set(true);
        thread_ = std::thread(run_region_selection_thread, std::move(outcome_tx), std::move(presented_rx),
                              RepaintHandle(), busy_, area, mode);
    }
    ~RunningSelection() {
        // A failed ASSERT leaves a test early, and destroying a std::thread that is still joinable
        // would terminate the process.
        if (thread_.joinable()) finish();
    }

    // The overlay, once it is on screen.
    HWND overlay() const {
        HWND found = nullptr;
        pump_until([&] {
            found = FindWindowW(kSelectionWindowClass, nullptr);
            return found && IsWindowVisible(found);
        });
        return found;
    }
    RecvResult<CaptureOutcome> outcome() {
        RecvResult<CaptureOutcome> got;
        // A closed channel ends the wait as well as a value does. Callers tell the two apart with
        // has_value(), which also fails after a timeout.
        pump_until([&] {
            got = outcome_rx_.try_recv();
            return got.status != RecvStatus::Empty;
        });
        return got;
    }
    Sender<EditorPresented>& presented() { return presented_tx_; }
    // Waits for the thread's end, pumping so that posted window changes reach this thread.
    void finish() {
        EXPECT_TRUE(pump_until([&] { return !busy_.get(); })) << "the selection thread never ended";
        thread_.join();
        pump();
    }
    bool busy() const { return busy_.get(); }
    // The channel must hold nothing more once the thread is gone.
    bool nothing_more() { return outcome_rx_.try_recv().closed(); }

private:
    Receiver<CaptureOutcome> outcome_rx_;
    Sender<EditorPresented> presented_tx_;
    SharedFlag busy_;
    std::thread thread_;
};

// Without a move flag the event happens where the cursor is, so move_to has to come first.
void mouse_button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(in));
}
// Takes coordinates relative to the area, as in the captured bitmaps. With a virtual screen
// starting at -1920, x = 100 becomes -1820 on the screen.
void move_to(const ScreenRect& area, int x, int y) {
    SetCursorPos(area.x() + x, area.y() + y);
    pump_for(60ms);
}
// Press and release go in one SendInput call, so no other input falls between them. The keys reach
// whichever window has the keyboard focus.
void key(WORD vk) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

RgbaBitmap grab_area(const ScreenRect& area) {
    auto surface = create_capture_surface(area);
    EXPECT_TRUE(surface);
    // EXPECT_TRUE records a failure but does not return, so this guard keeps a missing surface
    // from being dereferenced.
    if (!surface) return {};
    auto pixels = grab_screen_into(*surface, area, false, {});
    EXPECT_TRUE(pixels);
    return bgrx_to_rgba(surface->pixels(), area.width(), area.height());
}

bool close_to(Rgba8 a, Rgba8 b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

class SelectionOverlay : public ::testing::Test {
protected:
    void SetUp() override {
        area_ = get_virtual_screen_rect();
        // The pattern windows and fixed probe points need this room; the largest pattern ends at
        // (640, 460). A failed ASSERT in SetUp skips the test body.
        ASSERT_GE(area_.width(), 700);
        ASSERT_GE(area_.height(), 500);
        move_to(area_, area_.width() - 5, area_.height() - 5);  // the cursor out of the way
    }
    ScreenRect area_;
};

TEST_F(SelectionOverlay, DragReturnsTheRegionWithTheScreensPixels) {
    PatternWindow pattern(40, 40, 600, 420);
    const ScreenRect where = pattern.rect();
    // Taken after the pattern is painted and before the overlay starts, as the reference for both
    // the mid-drag shot and the returned image.
    const RgbaBitmap before = grab_area(area_);

    RunningSelection selection(area_, CaptureMode::Screenshot);
    ASSERT_TRUE(selection.overlay());
    move_to(area_, 100, 100);
    mouse_button(MOUSEEVENTF_LEFTDOWN);
    pump_for(60ms);
    move_to(area_, 200, 180);
    move_to(area_, 301, 251);
    pump_for(300ms);

    // The overlay mid-drag, as the user sees it.
    const RgbaBitmap shot = grab_area(area_);
    const std::filesystem::path png = std::filesystem::current_path() / "overlay_mid_drag.png";
    ASSERT_TRUE(write_image_file(png, shot));
    std::printf("overlay mid-drag: %s\n", png.string().c_str());
    // With the virtual screen at (0, 0), this point is pattern pixel (560, 380), or 80, 108, 4,
    // which dims to 48, 65, 2. The tolerance of 2 absorbs different rounding.
    EXPECT_TRUE(close_to(shot.at(600, 420), Rgba8{uint8_t(before.at(600, 420).r * 155 / 255),
                                              uint8_t(before.at(600, 420).g * 155 / 255),
                                              uint8_t(before.at(600, 420).b * 155 / 255), 255},
                     2))
        << "outside the selection the screen is dimmed";
    EXPECT_EQ(shot.at(200, 200), before.at(200, 200)) << "inside it, full brightness";
    EXPECT_EQ(shot.at(100, 150), (Rgba8{240, 40, 45, 255})) << "outer frame";
    EXPECT_EQ(shot.at(101, 150), (Rgba8{240, 40, 45, 255})) << "inner frame";
    EXPECT_EQ(shot.at(102, 80), (Rgba8{36, 42, 51, 255})) << "size label above the selection";
    // These probes depend on the cursor resting at (301, 251): this one is 24 right and 49 below
    // it, the next 76 right and 39 below. Changing the drag's end moves both.
    EXPECT_EQ(shot.at(325, 300), (Rgba8{64, 64, 64, 255})) << "magnifier frame right of and below the cursor";
    EXPECT_EQ(shot.at(377, 290), (Rgba8{255, 64, 64, 255})) << "magnifier crosshair";

    mouse_button(MOUSEEVENTF_LEFTUP);
    auto got = selection.outcome();
    ASSERT_TRUE(got.has_value());
    auto* selected = std::get_if<CaptureSelected>(&*got.value);
    ASSERT_TRUE(selected);
    // The release point is exclusive: 301 - 100 = 201 and 251 - 100 = 151.
    EXPECT_EQ(selected->area, (ScreenRect{area_.x() + 100, area_.y() + 100, 201, 151}));
    ASSERT_EQ(selected->image.width, area_.width());
    ASSERT_EQ(selected->image.height, area_.height());
    EXPECT_EQ(selected->image, before) << "the frozen screen, every pixel";
    int off_pattern = 0;
    for (int y = 100; y < 251; ++y) {
        for (int x = 100; x < 301; ++x) {
            const Rgba8 p = selected->image.at(x, y);
            // Converts image coordinates to window coordinates. With the virtual screen at (0, 0),
            // image pixel (100, 100) is pattern pixel (60, 60). Mismatches are counted, so a wrong
            // image gives one failure instead of up to 30351.
            off_pattern += p != pattern_at(x - (where.x() - area_.x()), y - (where.y() - area_.y()));
            if (p.a != 255) ADD_FAILURE() << "alpha at " << x << "," << y;
        }
    }
    EXPECT_EQ(off_pattern, 0);

    // Without an editor the accepted selection stays on screen until the wait runs out.
    const auto sent = Clock::now();
    EXPECT_TRUE(FindWindowW(kSelectionWindowClass, nullptr)) << "the overlay went away before the editor showed";
    EXPECT_TRUE(selection.busy());
    key(VK_ESCAPE);  // ignored while waiting
    selection.finish();
    std::printf("overlay removed %.2f s after the selection\n", std::chrono::duration<double>(Clock::now() - sent).count());
    EXPECT_FALSE(FindWindowW(kSelectionWindowClass, nullptr));
    // The thread has been joined, so a closed channel shows that Escape during the wait did not
    // add a second outcome.
    EXPECT_TRUE(selection.nothing_more());
}

TEST_F(SelectionOverlay, ClickOnAWindowSelectsItAndTheEditorEndsTheWait) {
    PatternWindow pattern(150, 120, 320, 240);
    // The pattern window plays the editor here. It has to be topmost beforehand, or the check at
    // the end would pass without the overlay doing anything.
    SetWindowPos(pattern.get(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    pump_for(100ms);
    const ScreenRect where = pattern.rect();

    RunningSelection selection(area_, CaptureMode::Screenshot);
    ASSERT_TRUE(selection.overlay());
    // The cursor stays put between press and release, so this is a click, and the expected area is
    // the whole window and not a dragged rectangle.
    move_to(area_, where.x() - area_.x() + 30, where.y() - area_.y() + 40);
    mouse_button(MOUSEEVENTF_LEFTDOWN);
    pump_for(30ms);
    mouse_button(MOUSEEVENTF_LEFTUP);
    auto got = selection.outcome();
    ASSERT_TRUE(got.has_value());
    auto* selected = std::get_if<CaptureSelected>(&*got.value);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->area, where);

    // The editor reports: the overlay goes and the editor stops being topmost.
    selection.presented().send(EditorPresented{pattern.get()});
    selection.finish();
    EXPECT_FALSE(FindWindowW(kSelectionWindowClass, nullptr));
    // The pattern window belongs to this thread, so a style change made from another thread may
    // need its messages pumped. The check below reports a timeout.
    pump_until([&] { return (GetWindowLongPtrW(pattern.get(), GWL_EXSTYLE) & WS_EX_TOPMOST) == 0; });
    EXPECT_EQ(GetWindowLongPtrW(pattern.get(), GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
}

TEST_F(SelectionOverlay, EscapeAndTheRightButtonCancel) {
    struct Case {
        const char* name;
        void (*cancel)();
    } cases[] = {
        {"escape", [] { key(VK_ESCAPE); }},
        {"right button", [] { mouse_button(MOUSEEVENTF_RIGHTDOWN); mouse_button(MOUSEEVENTF_RIGHTUP); }},
    };
    for (const Case& c : cases) {
        RunningSelection selection(area_, CaptureMode::Screenshot);
        HWND overlay = selection.overlay();
        ASSERT_TRUE(overlay) << c.name;
        // Escape goes to the focused window, so the overlay is brought to the foreground first.
        SetForegroundWindow(overlay);
        move_to(area_, 400, 300);
        c.cancel();
        auto got = selection.outcome();
        ASSERT_TRUE(got.has_value()) << c.name;
        EXPECT_TRUE(std::holds_alternative<CaptureCancelled>(*got.value)) << c.name;
        // Each case has to end its thread before the next begins, because the overlay is looked up
        // by class name alone.
        selection.finish();
        EXPECT_FALSE(FindWindowW(kSelectionWindowClass, nullptr)) << c.name;
        EXPECT_TRUE(selection.nothing_more()) << c.name;
    }
}

TEST_F(SelectionOverlay, VideoSelectionArrivesOnlyAfterTheOverlayIsGone) {
    RunningSelection selection(area_, CaptureMode::Video);
    ASSERT_TRUE(selection.overlay());
    move_to(area_, 20, 30);
    mouse_button(MOUSEEVENTF_LEFTDOWN);
    move_to(area_, 60, 90);
    mouse_button(MOUSEEVENTF_LEFTUP);
    auto got = selection.outcome();
    ASSERT_TRUE(got.has_value());
    // Checked before finish(), so it proves that the overlay was gone when the outcome arrived and
    // not merely when the thread ended.
    EXPECT_FALSE(FindWindowW(kSelectionWindowClass, nullptr));
    auto* selected = std::get_if<CaptureSelected>(&*got.value);
    ASSERT_TRUE(selected);
    EXPECT_EQ(selected->area, (ScreenRect{area_.x() + 20, area_.y() + 30, 40, 60}));
    EXPECT_TRUE(selected->image.empty());
    selection.finish();
}

TEST_F(SelectionOverlay, FailureSendsOneOutcomeAndFreesTheCapture) {
    // An empty area makes the capture fail. The test then expects one CaptureFailed, a cleared
    // busy flag and a closed channel, so a failed attempt does not block the next.
    RunningSelection selection(ScreenRect{0, 0, 0, 0}, CaptureMode::Screenshot);
    auto got = selection.outcome();
    ASSERT_TRUE(got.has_value());
    auto* failed = std::get_if<CaptureFailed>(&*got.value);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->text, "Пустая область захвата");
    selection.finish();
    EXPECT_TRUE(selection.nothing_more());
}

}  // namespace
}  // namespace zelmot
