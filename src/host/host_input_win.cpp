// Index
// [SECTION] Cursors
// [SECTION] Messages: input, size, DPI, close requests
// [SECTION] Key map
#include "host/host_input_win.h"

#include <windowsx.h>

#include <algorithm>
#include <cfloat>
#include <iterator>

#include "host/gui_store.h"
#include "host/host_state_win.h"
#include "host/host_windows_win.h"

namespace zelmot {
namespace {

// [SECTION] Cursors ----------------------------------------------------------------------

void set_cursor(ImGuiMouseCursor cursor) {
    // Shapes without a case below keep the arrow.
    LPCWSTR name = IDC_ARROW;
    switch (cursor) {
    case ImGuiMouseCursor_TextInput: name = IDC_IBEAM; break;
    case ImGuiMouseCursor_ResizeAll: name = IDC_SIZEALL; break;
    case ImGuiMouseCursor_ResizeEW: name = IDC_SIZEWE; break;
    case ImGuiMouseCursor_ResizeNS: name = IDC_SIZENS; break;
    case ImGuiMouseCursor_ResizeNESW: name = IDC_SIZENESW; break;
    case ImGuiMouseCursor_ResizeNWSE: name = IDC_SIZENWSE; break;
    case ImGuiMouseCursor_Hand: name = IDC_HAND; break;
    case ImGuiMouseCursor_NotAllowed: name = IDC_NO; break;
    // A null cursor hides the pointer, so nothing is loaded.
    case ImGuiMouseCursor_None: SetCursor(nullptr); return;
    case kCrosshairMouseCursor: name = IDC_CROSS; break;
    default: break;
    }
    // With a null module the name means a shared system cursor, which must not be destroyed.
    SetCursor(LoadCursorW(nullptr, name));
}

// [SECTION] Messages ---------------------------------------------------------------------

constexpr UINT_PTR kSizeMoveTimer = 1;
// Roughly 60 frames a second while the user drags or resizes a window.
constexpr UINT kSizeMoveFrame = 16;  // ms

LRESULT handle(HostState& state, HostWindow& window, UINT msg, WPARAM wparam, LPARAM lparam) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    struct Restore {
        ImGuiContext* ctx;
        ~Restore() { ImGui::SetCurrentContext(ctx); }
    } restore{previous};
    if (window.imgui) ImGui::SetCurrentContext(window.imgui);
    ImGuiIO* io = window.imgui ? &ImGui::GetIO() : nullptr;
    const float scale = window.pixels_per_point();
    auto wants_frame = [&] {
        state.frame_wanted = true;
        state.input_seen = true;
    };

    switch (msg) {
    case WM_MOUSEMOVE:
        if (io) io->MousePos = ImVec2(float(GET_X_LPARAM(lparam)) / scale, float(GET_Y_LPARAM(lparam)) / scale);
        if (!window.tracking_mouse) {
            TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window.hwnd.get(), 0};
            TrackMouseEvent(&track);
            window.tracking_mouse = true;
        }
        wants_frame();
        return 0;
    case WM_MOUSELEAVE:
        window.tracking_mouse = false;
        if (io) io->MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        wants_frame();
        return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: {
        const int button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) ? 0
                           : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? 1 : 2;
        if (io) {
            if (!ImGui::IsAnyMouseDown() && GetCapture() == nullptr) SetCapture(window.hwnd.get());
            // The press happens where the message says, also when no move came before it
            // (a pointer warped or moved faster than its move messages).
            io->MousePos = ImVec2(float(GET_X_LPARAM(lparam)) / scale, float(GET_Y_LPARAM(lparam)) / scale);
            io->MouseDown[button] = true;
        }
        state.button_changed = true;
        wants_frame();
        return 0;
    }
    case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
        const int button = msg == WM_LBUTTONUP ? 0 : msg == WM_RBUTTONUP ? 1 : 2;
        if (io) {
            io->MousePos = ImVec2(float(GET_X_LPARAM(lparam)) / scale, float(GET_Y_LPARAM(lparam)) / scale);
            io->MouseDown[button] = false;
            if (!ImGui::IsAnyMouseDown() && GetCapture() == window.hwnd.get()) ReleaseCapture();
        }
        state.button_changed = true;
        wants_frame();
        return 0;
    }
    case WM_MOUSEWHEEL:
        if (io) io->MouseWheel += float(GET_WHEEL_DELTA_WPARAM(wparam)) / float(WHEEL_DELTA);
        wants_frame();
        return 0;
    case WM_MOUSEHWHEEL:
        if (io) io->MouseWheelH += float(GET_WHEEL_DELTA_WPARAM(wparam)) / float(WHEEL_DELTA);
        wants_frame();
        return 0;
    case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: {
        const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
        if (io && wparam < 512) {
            if (io->KeysDown[wparam] != down) state.button_changed = true;
            io->KeysDown[wparam] = down;
        }
        wants_frame();
        if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) break;  // Alt+F4 and the system menu
        return 0;
    }
    case WM_KILLFOCUS:
        // A press whose release goes to another window (the mouse chord's overlay takes the
        // buttons' release) would stay down here and swallow the next click.
        if (io) {
            std::fill(std::begin(io->KeysDown), std::end(io->KeysDown), false);
            std::fill(std::begin(io->MouseDown), std::end(io->MouseDown), false);
        }
        state.button_changed = true;
        wants_frame();
        break;
    case WM_CAPTURECHANGED:
        if (io && HWND(lparam) != window.hwnd.get()) std::fill(std::begin(io->MouseDown), std::end(io->MouseDown), false);
        state.button_changed = true;
        wants_frame();
        break;
    case WM_CHAR:
        if (io && wparam > 0 && wparam < 0x10000) io->AddInputCharacterUTF16(ImWchar16(wparam));
        wants_frame();
        return 0;
    case WM_SETCURSOR:
        if (LOWORD(lparam) == HTCLIENT) {
            set_cursor(window.cursor);
            return TRUE;
        }
        break;
    case WM_SIZE:
        if (wparam != SIZE_MINIMIZED) resize_window(window, LOWORD(lparam), HIWORD(lparam));
        wants_frame();
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        RECT rect{0, 0, LONG(window.min_size.width * scale), LONG(window.min_size.height * scale)};
        AdjustWindowRectExForDpi(&rect, DWORD(GetWindowLongW(window.hwnd.get(), GWL_STYLE)), FALSE,
                                 DWORD(GetWindowLongW(window.hwnd.get(), GWL_EXSTYLE)), window.dpi);
        info->ptMinTrackSize = {rect.right - rect.left, rect.bottom - rect.top};
        return 0;
    }
    case WM_DPICHANGED: {
        window.dpi = HIWORD(wparam) ? HIWORD(wparam) : 96;
        const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window.hwnd.get(), nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        wants_frame();
        return 0;
    }
    case WM_QUERYENDSESSION:
        return TRUE;  // the session may end; what must be kept is done at WM_ENDSESSION
    case WM_ENDSESSION:
        // The system may end the process as soon as this returns. Inside a frame (a call of it
        // that waits on another process lets sent messages in) the application's state is
        // in use, so the work is left out.
        if (wparam && &window == state.root && state.end_session && !state.in_frame) state.end_session();
        return 0;
    case WM_CLOSE:
        // The close reaches the window's callback (the root: the per-frame logic).
        window.close_request = true;
        wants_frame();
        return 0;
    case WM_PAINT: {
        {
            const PaintDc validated(window.hwnd.get());  // the frame paints it
        }
        wants_frame();
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_SETTINGCHANGE:
        if (state.theme == ThemeChoice::FollowSystem) wants_frame();
        break;
    case WM_SHOWWINDOW:
        wants_frame();
        break;
    case WM_ENTERSIZEMOVE:
        // The loop dispatches only window messages: a timer keeps the frames coming.
        SetTimer(window.hwnd.get(), kSizeMoveTimer, kSizeMoveFrame, nullptr);
        break;
    case WM_TIMER:
        if (wparam != kSizeMoveTimer) break;
        if (state.frame && !state.in_frame) {
            state.frame();
            state.pending_drag.reset();  // one loop at a time
        }
        return 0;
    case WM_EXITSIZEMOVE:
        KillTimer(window.hwnd.get(), kSizeMoveTimer);
        // The loop took the button's release.
        if (io) std::fill(std::begin(io->MouseDown), std::end(io->MouseDown), false);
        state.button_changed = true;
        wants_frame();
        break;
    }
    return DefWindowProcW(window.hwnd.get(), msg, wparam, lparam);
}

}  // namespace

LRESULT CALLBACK host_window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    // The record arrives with WM_NCCREATE; messages before it and after close_window()
    // cleared it go to the default handling.
    if (msg == WM_NCCREATE) {
        HostWindow* creating = host_state().creating;
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(creating));
        creating->hwnd.reset(hwnd);  // owned from here: the handlers below use it
    }
    auto* window = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!window) return DefWindowProcW(hwnd, msg, wparam, lparam);
    return handle(host_state(), *window, msg, wparam, lparam);
}

// [SECTION] Key map ----------------------------------------------------------------------

void map_keys(ImGuiIO& io) {
    // Each entry is an index into KeysDown, which the window procedure fills by virtual key, so
    // the values here must be virtual keys too.
    io.KeyMap[ImGuiKey_Tab] = VK_TAB;
    io.KeyMap[ImGuiKey_LeftArrow] = VK_LEFT;
    io.KeyMap[ImGuiKey_RightArrow] = VK_RIGHT;
    io.KeyMap[ImGuiKey_UpArrow] = VK_UP;
    io.KeyMap[ImGuiKey_DownArrow] = VK_DOWN;
    io.KeyMap[ImGuiKey_PageUp] = VK_PRIOR;
    io.KeyMap[ImGuiKey_PageDown] = VK_NEXT;
    io.KeyMap[ImGuiKey_Home] = VK_HOME;
    io.KeyMap[ImGuiKey_End] = VK_END;
    io.KeyMap[ImGuiKey_Insert] = VK_INSERT;
    io.KeyMap[ImGuiKey_Delete] = VK_DELETE;
    io.KeyMap[ImGuiKey_Backspace] = VK_BACK;
    io.KeyMap[ImGuiKey_Space] = VK_SPACE;
    io.KeyMap[ImGuiKey_Enter] = VK_RETURN;
    io.KeyMap[ImGuiKey_Escape] = VK_ESCAPE;
    // Windows gives both Enter keys the same virtual key, so the two names share one slot.
    io.KeyMap[ImGuiKey_KeyPadEnter] = VK_RETURN;
    // Letter keys have the code of their capital letter. These six serve the toolkit's text
    // shortcuts: select all, copy, paste, cut, redo and undo.
    io.KeyMap[ImGuiKey_A] = 'A';
    io.KeyMap[ImGuiKey_C] = 'C';
    io.KeyMap[ImGuiKey_V] = 'V';
    io.KeyMap[ImGuiKey_X] = 'X';
    io.KeyMap[ImGuiKey_Y] = 'Y';
    io.KeyMap[ImGuiKey_Z] = 'Z';
}

}  // namespace zelmot
