// A desktop of the test's own under the program: a window over an area of the screen showing a
// picture whose every pixel the test knows, on a thread of its own with its own message loop,
// so that to the program it is another program's window. It counts the clicks it gets.
#pragma once

#include <windows.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

#include "base/rgba_bitmap.h"
#include "base/geometry.h"
#include "support/screen_grab_win.h"

namespace zelmot::test {

// A pattern that differs at every nearby pixel, in screen coordinates.
inline Rgba8 pattern_at(int x, int y) { return {uint8_t(x * 3), uint8_t(y * 5), uint8_t((x + y) / 4), 255}; }

// The pattern as it lies over `area`.
inline RgbaBitmap pattern_picture(const ScreenRect& area) {
    RgbaBitmap picture(area.width(), area.height());
    for (int32_t y = 0; y < area.height(); ++y) {
        for (int32_t x = 0; x < area.width(); ++x) picture.set(x, y, pattern_at(area.x() + x, area.y() + y));
    }
    return picture;
}

// The primary screen, where the test bed's one monitor is.
inline ScreenRect primary_screen() { return {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// How the desktop's window is made.
struct DesktopStyle {
    const wchar_t* class_name = L"ZelmotTestPattern";
    const wchar_t* title = L"pattern";
    DWORD ex_style = 0;
    int32_t width_short = 0;  // pixels the window stops short of the area's right edge
};

class DesktopWindow {
public:
    // Returns once the window is on screen with its picture painted.
    DesktopWindow(const ScreenRect& area, const RgbaBitmap& picture, const DesktopStyle& style = {})
        : area_(area), style_(style), width_(picture.width), height_(picture.height) {
        bgrx_.resize(picture.pixels.size());
        for (size_t i = 0; i < bgrx_.size(); i += 4) {
            bgrx_[i] = picture.pixels[i + 2], bgrx_[i + 1] = picture.pixels[i + 1], bgrx_[i + 2] = picture.pixels[i];
        }
        std::promise<HWND> made;
        auto future = made.get_future();
        thread_ = std::thread([this, &made] { run(made); });
        window_ = future.get();
    }
    ~DesktopWindow() {
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    DesktopWindow(const DesktopWindow&) = delete;
    DesktopWindow& operator=(const DesktopWindow&) = delete;

    HWND window() const { return window_; }
    int clicks() const { return clicks_.load(); }
    // To the bottom of the window order, where a desktop stays, without activating it.
    void to_bottom() const { SetWindowPos(window_, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE); }

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<DesktopWindow*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
            break;
        case WM_LBUTTONDOWN:
            if (self) ++self->clicks_;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (self) self->paint(dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    void paint(HDC dc) const {
        const BITMAPINFO info = top_down_bgrx_info(width_, height_);
        SetDIBitsToDevice(dc, 0, 0, width_, height_, 0, 0, 0, height_, bgrx_.data(), &info, DIB_RGB_COLORS);
    }
    void run(std::promise<HWND>& made) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &DesktopWindow::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = style_.class_name;
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(style_.ex_style, wc.lpszClassName, style_.title, WS_POPUP | WS_VISIBLE, area_.x(),
                                 area_.y(), area_.width() - style_.width_short, area_.height(), nullptr, nullptr,
                                 wc.hInstance, this);
        UpdateWindow(w);
        made.set_value(w);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }

    ScreenRect area_;
    DesktopStyle style_;
    int32_t width_ = 0, height_ = 0;
    std::vector<uint8_t> bgrx_;  // the picture as the window paints it
    std::thread thread_;
    HWND window_ = nullptr;
    std::atomic<int> clicks_{0};
};

}  // namespace zelmot::test
