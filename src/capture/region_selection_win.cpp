// Index: [thread] the selection thread, [window] the overlay's window procedure and
// painting, [windows] the click-to-window candidates.
#include "capture/region_selection_win.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "capture/region_selection.h"
#include "capture/screen_capture_win.h"
#include "base/geometry_win.h"
#include "base/native_window_win.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"

namespace zelmot {

namespace {

using namespace std::chrono_literals;

constexpr wchar_t kSelectionTitle[] = L"Выделите область";
constexpr BYTE kDimAlpha = 155;  // the frozen picture over black
constexpr COLORREF kFrameColor = RGB(240, 40, 45);
constexpr COLORREF kLabelBackground = RGB(36, 42, 51);
constexpr COLORREF kLabelText = RGB(255, 255, 255);
constexpr COLORREF kCrosshairColor = RGB(255, 64, 64);
constexpr auto kEditorWait = 2s;
constexpr auto kEditorWaitStep = 8ms;
constexpr int kClassNameChars = 128;

// Everything the overlay paints from; owned by the selection thread, reached by the window
// procedure through the window's user data.
struct SelectionState {
    SelectionModel model;  // candidates, cursor, drag and result, relative to the area
    ScreenRect area;       // virtual-desktop pixels
    CaptureSurface bright;  // the frozen screen
    CaptureSurface dim;     // its dimmed copy
    CaptureSurface back;    // paint back buffer
};

// The overlay window; destroyed when dropped unless it already closed itself.
class OverlayWindow {
public:
    explicit OverlayWindow(HWND window) : window_(window) {}
    OverlayWindow(const OverlayWindow&) = delete;
    OverlayWindow& operator=(const OverlayWindow&) = delete;
    ~OverlayWindow() { destroy(); }

    HWND get() const { return window_.get(); }
    bool alive() const { return window_ && IsWindow(window_.get()); }
    void destroy() { drop_window(window_, !alive()); }

private:
    UniqueWindow window_;
};

// ---------------------------------------------------------------------------------------
// [windows]

// One top-level window's facts, read only as far as needed to turn it down.
WindowFacts read_window_facts(HWND window) {
    WindowFacts facts;
    facts.visible = IsWindowVisible(window) != FALSE;
    if (!facts.visible) return facts;
    facts.minimized = IsIconic(window) != FALSE;
    facts.tool_window = (GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW) != 0;
    if (facts.minimized || facts.tool_window) return facts;
    wchar_t name[kClassNameChars + 1] = {};
    const int length = GetClassNameW(window, name, kClassNameChars + 1);
    facts.class_name = utf16_to_utf8_lossy(std::wstring_view(name, size_t(length > 0 ? length : 0)));
    DWORD cloaked = 0;
    facts.cloaked = SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof(cloaked))) && cloaked;
    // The visible frame, without the invisible resize borders.
    RECT r{};
    if (SUCCEEDED(DwmGetWindowAttribute(window, DWMWA_EXTENDED_FRAME_BOUNDS, &r, sizeof(r))) || GetWindowRect(window, &r)) {
        facts.frame_in_screen = rect_from_win(r);
    }
    return facts;
}

// EnumWindows callback, topmost first; always goes on.
BOOL CALLBACK collect_window_rect(HWND window, LPARAM param) {
    auto* state = reinterpret_cast<SelectionState*>(param);
    try {
        if (auto rect = candidate_window_rect(read_window_facts(window), state->area)) {
            state->model.windows.push_back(*rect);
        }
    } catch (...) {
        // A window that cannot be listed is just not offered; nothing may escape into the system.
    }
    return TRUE;
}

// ---------------------------------------------------------------------------------------
// [window]

// `sel` is in the capture area, which is the overlay's client area.
void paint_selection(HDC back, const SelectionState& state, const Rect& sel) {
    BitBlt(back, sel.x(), sel.y(), sel.width(), sel.height(), state.bright.memory_dc(), sel.x(), sel.y(), SRCCOPY);
    if (const UniqueBrush frame(CreateSolidBrush(kFrameColor)); frame) {
        RECT r = to_win_rect(sel);
        FrameRect(back, &r, frame.get());
        InflateRect(&r, -1, -1);
        FrameRect(back, &r, frame.get());
    }
    const SelectedObject font(back, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(back, OPAQUE);
    SetBkColor(back, kLabelBackground);
    SetTextColor(back, kLabelText);
    const std::wstring label = utf8_to_utf16_lossy(format_size_label(sel.width(), sel.height()));
    const Point at = size_label_origin(sel);
    TextOutW(back, at.x, at.y, label.c_str(), int(label.size()));
}

void paint_magnifier(HDC back, const SelectionState& state) {
    const Rect mag = magnifier_rect(state.model);
    const MagnifierView view = magnifier_view(state.model);
    const Rect& source = view.source_in_capture;
    SetStretchBltMode(back, COLORONCOLOR);
    StretchBlt(back, mag.x(), mag.y(), kMagnifierSize, kMagnifierSize, state.bright.memory_dc(), source.x(),
               source.y(), source.width(), source.height(), SRCCOPY);
    const RECT frame = to_win_rect(mag);
    FrameRect(back, &frame, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
    if (const UniquePen pen(CreatePen(PS_SOLID, 1, kCrosshairColor)); pen) {
        const SelectedObject with_pen(back, pen.get());
        MoveToEx(back, view.cross_x, mag.y(), nullptr);
        LineTo(back, view.cross_x, mag.y() + kMagnifierSize);
        MoveToEx(back, mag.x(), view.cross_y, nullptr);
        LineTo(back, mag.x() + kMagnifierSize, view.cross_y);
    }
}

// Double-buffered: the dimmed picture, the selection at full brightness, the magnifier.
void paint_overlay(HWND window, SelectionState& state) {
    const PaintDc dc(window);
    if (!dc) return;
    const RECT& area = dc.area();
    const int w = area.right - area.left, h = area.bottom - area.top;
    HDC back = state.back.memory_dc();
    {
        const SavedDc clipped(back);
        IntersectClipRect(back, area.left, area.top, area.right, area.bottom);
        BitBlt(back, area.left, area.top, w, h, state.dim.memory_dc(), area.left, area.top, SRCCOPY);
        if (auto sel = current_selection_rect(state.model); sel && sel->width() > 0 && sel->height() > 0) {
            paint_selection(back, state, *sel);
        }
        paint_magnifier(back, state);
    }
    BitBlt(dc.get(), area.left, area.top, w, h, back, area.left, area.top, SRCCOPY);
}

void respond(HWND window, const SelectionResponse& response) {
    if (response.capture_mouse) SetCapture(window);
    if (response.release_mouse) ReleaseCapture();
    switch (response.repaint) {
    case SelectionResponse::Repaint::Nothing:
        break;
    case SelectionResponse::Repaint::Magnifiers: {
        const RECT before = to_win_rect(response.old_magnifier), after = to_win_rect(response.new_magnifier);
        InvalidateRect(window, &before, FALSE);
        InvalidateRect(window, &after, FALSE);
        break;
    }
    case SelectionResponse::Repaint::Whole:
        InvalidateRect(window, nullptr, FALSE);
        if (response.paint_now) UpdateWindow(window);
        break;
    }
    if (response.close) DestroyWindow(window);
}

std::optional<SelectionInput> mouse_input(UINT message) {
    switch (message) {
    case WM_MOUSEMOVE: return SelectionInput::MouseMove;
    case WM_LBUTTONDOWN: return SelectionInput::LeftDown;
    case WM_LBUTTONUP: return SelectionInput::LeftUp;
    default: return std::nullopt;
    }
}

LRESULT handle_selection_message(HWND window, SelectionState& state, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_NCCREATE:
        DefWindowProcW(window, message, wparam, lparam);  // sets the title
        return 1;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        paint_overlay(window, state);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
        respond(window,
                handle_selection_input(state.model, *mouse_input(message), GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)));
        return 0;
    case WM_KEYDOWN:
        if (wparam != VK_ESCAPE) break;
        respond(window, handle_selection_input(state.model, SelectionInput::Escape));
        return 0;
    case WM_RBUTTONDOWN:
        respond(window, handle_selection_input(state.model, SelectionInput::RightDown));
        return 0;
    case WM_RBUTTONUP:
        respond(window, handle_selection_input(state.model, SelectionInput::RightUp));
        return 0;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// A message whose handling threw is left undone; a paint is still validated, or it would
// come back at once.
LRESULT CALLBACK answer_failed_selection_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return message == WM_PAINT ? DefWindowProcW(window, message, wparam, lparam) : 0;
}

// ---------------------------------------------------------------------------------------
// [thread]

// The frozen picture over black at constant alpha.
bool dim_picture(SelectionState& state) {
    const int w = state.area.width(), h = state.area.height();
    if (!PatBlt(state.dim.memory_dc(), 0, 0, w, h, BLACKNESS)) return false;
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, kDimAlpha, 0};
    return GdiAlphaBlend(state.dim.memory_dc(), 0, 0, w, h, state.bright.memory_dc(), 0, 0, w, h, blend) != FALSE;
}

// Keeps the accepted selection on screen until the editor reports it is composed, at most
// kEditorWait; returns the editor window when it reported.
std::optional<HWND> wait_for_editor(OverlayWindow& overlay, Receiver<EditorPresented>& presented_rx) {
    const auto start = std::chrono::steady_clock::now();
    while (overlay.alive() && std::chrono::steady_clock::now() - start < kEditorWait) {
        MSG msg;
        while (PeekMessageW(&msg, overlay.get(), 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        auto got = presented_rx.recv_timeout(kEditorWaitStep);
        if (got.has_value()) return static_cast<HWND>(got.value->window);
        if (got.closed()) break;
    }
    return std::nullopt;
}

// Everything up to the outcome; returns what to send when nothing was sent yet (Cancelled
// or Failed). The pictures, the window list and the overlay are released on return.
CaptureOutcome select_region(SelectionReply& reply, Receiver<EditorPresented> presented_rx, const ScreenRect& area,
                             CaptureMode mode) {
    // The main and editor windows were just hidden: let the compositor take them away.
    DwmFlush();
    SelectionState state;
    state.area = area;
    state.model.width = area.width();
    state.model.height = area.height();
    for (CaptureSurface* surface : {&state.bright, &state.dim, &state.back}) {
        auto made = create_capture_surface(area);
        if (!made) return CaptureFailed{made.error()};
        *surface = std::move(*made);
    }
    EnumWindows(&collect_window_rect, reinterpret_cast<LPARAM>(&state));
    if (auto grabbed = grab_screen_into(state.bright, area, false, ClickHighlight{}); !grabbed) {
        return CaptureFailed{"Захват экрана не удался"};
    }
    if (!dim_picture(state)) return CaptureFailed{"Не удалось подготовить фон выделения"};

    POINT cursor{};
    if (GetCursorPos(&cursor)) {
        state.model.cursor_x = std::clamp<int32_t>(cursor.x - area.x(), 0, area.width() - 1);
        state.model.cursor_y = std::clamp<int32_t>(cursor.y - area.y(), 0, area.height() - 1);
    }

    constexpr WNDPROC procedure =
        &record_window_procedure<SelectionState, &handle_selection_message, &answer_failed_selection_message>;
    if (!ensure_window_class({.name = kSelectionWindowClass, .procedure = procedure, .cursor = IDC_CROSS})) {
        return CaptureFailed{"Не удалось зарегистрировать окно выделения"};
    }
    OverlayWindow overlay(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kSelectionWindowClass, kSelectionTitle,
                                          WS_POPUP, area.x(), area.y(), area.width(), area.height(), nullptr, nullptr,
                                          GetModuleHandleW(nullptr), &state));
    if (!overlay.get()) return CaptureFailed{"Не удалось открыть окно выделения"};
    ShowWindow(overlay.get(), SW_SHOW);
    SetForegroundWindow(overlay.get());
    UpdateWindow(overlay.get());

    // Converted after the overlay is up, so the user sees it without this delay.
    RgbaBitmap image;
    if (mode == CaptureMode::Screenshot) image = bgrx_to_rgba(state.bright.pixels(), area.width(), area.height());

    while (overlay.alive() && !state.model.done) {
        MSG msg;
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            overlay.destroy();
            if (got == 0) PostQuitMessage(int(msg.wParam));  // the thread's owner still has to see it
            break;
        }
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (!state.model.done) return CaptureCancelled{};

    const Rect& r = state.model.result;
    CaptureSelected selected{ScreenRect{r.x() + area.x(), r.y() + area.y(), r.width(), r.height()}, std::move(image)};
    if (mode == CaptureMode::Video) {
        // The recording must not see the overlay.
        overlay.destroy();
        DwmFlush();
    }
    reply.send_selected(std::move(selected));
    if (mode == CaptureMode::Screenshot) {
        const std::optional<HWND> editor = wait_for_editor(overlay, presented_rx);
        overlay.destroy();
        if (editor) {
            SetWindowPos(*editor, HWND_NOTOPMOST, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_ASYNCWINDOWPOS);
        }
    }
    return CaptureCancelled{};  // not sent: the selection went out above
}

}  // namespace

void run_region_selection_thread(Sender<CaptureOutcome> outcome_tx, Receiver<EditorPresented> presented_rx,
                                 RepaintHandle repaint, SharedFlag capture_busy, ScreenRect area, CaptureMode mode) {
    SelectionReply reply(std::move(outcome_tx), std::move(repaint));
    std::optional<CaptureOutcome> unsent;
    try {
        unsent = select_region(reply, std::move(presented_rx), area, mode);
    } catch (...) {
        // Nothing is sent: the receiver reports the capture as interrupted.
    }
    capture_busy.set(false);
    if (unsent) reply.finish(std::move(*unsent));
}

}  // namespace zelmot
