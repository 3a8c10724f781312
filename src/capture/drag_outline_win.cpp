#include "capture/drag_outline_win.h"

#include "capture/drag_outline.h"
#include "base/geometry_win.h"
#include "base/native_window_win.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"

namespace zelmot {

namespace {

constexpr wchar_t kOutlineClass[] = L"ZelmotDragOutline";

COLORREF rgb(const uint8_t (&c)[3]) { return RGB(c[0], c[1], c[2]); }

void paint(HWND window) {
    const PaintDc paint_dc(window);
    const HDC dc = paint_dc.get();
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));  // the colour key

    HBRUSH dc_brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    SetDCBrushColor(dc, rgb(kOutlineFrameRgb));
    FrameRect(dc, &client, dc_brush);
    RECT inner = client;
    InflateRect(&inner, -1, -1);
    FrameRect(dc, &inner, dc_brush);

    const Size size = rect_from_win(client).size();
    const int32_t width = size.width, height = size.height;
    const std::wstring label = utf8_to_utf16_lossy(drag_outline_label(width, height));
    const SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE text{};
    GetTextExtentPoint32W(dc, label.c_str(), int(label.size()), &text);
    if (auto label_box = drag_outline_label_box(width, height, text.cx, text.cy)) {
        SetDCBrushColor(dc, rgb(kOutlineLabelRgb));
        const RECT fill = to_win_rect(label_box->box);
        FillRect(dc, &fill, dc_brush);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, RGB(255, 255, 255));
        TextOutW(dc, label_box->text.x, label_box->text.y, label.c_str(), int(label.size()));
    }
}

LRESULT CALLBACK handle_drag_outline_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_PAINT) {
        try {
            paint(window);
        } catch (...) {
            // The label's text could not be made; the paint has ended (its DC's owner), and
            // nothing may escape into the system's dispatch.
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::optional<DragOutline> create_drag_outline(HWND owner) {
    if (!owner) return std::nullopt;
    if (!ensure_window_class({.name = kOutlineClass,
                              .procedure = &handle_drag_outline_message,
                              .background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))})) {
        return std::nullopt;
    }
    UniqueWindow window(CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT,
                                        kOutlineClass, nullptr, WS_POPUP, 0, 0, 1, 1, owner, nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
    if (!window) return std::nullopt;
    DragOutline outline(std::move(window));
    if (!SetLayeredWindowAttributes(outline.window(), RGB(0, 0, 0), 0, LWA_COLORKEY)) return std::nullopt;
    return outline;
}

void move_drag_outline(DragOutline& outline, const ScreenRect& rect) {
    const OutlineMove plan = plan_drag_outline_move(outline.last_rect_, rect);
    const HWND window = outline.window();
    if (!plan.place || !window) return;
    SetWindowPos(window, nullptr, rect.x(), rect.y(), rect.width(), rect.height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    if (plan.repaint) {
        InvalidateRect(window, nullptr, FALSE);
        UpdateWindow(window);
    }
    outline.last_rect_ = rect;
}

}  // namespace zelmot
