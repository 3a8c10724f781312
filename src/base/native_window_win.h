// The scaffold of this program's own native windows: a class registered on first use, and a
// window procedure that keeps the window's record in its user data.
#pragma once

#include <windows.h>

namespace zelmot {

// A window class of this module. What is left out stays empty: no cursor (the window sets
// its own), no background brush (the window paints all of itself).
struct WindowClassSpec {
    const wchar_t* name = nullptr;
    WNDPROC procedure = nullptr;
    const wchar_t* cursor = nullptr;  // a system cursor such as IDC_ARROW
    HBRUSH background = nullptr;
    UINT style = 0;
};

// Registers the class unless it already is (by an earlier call, on any thread). False when
// the system refused it; GetLastError() then tells why.
inline bool ensure_window_class(const WindowClassSpec& spec) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = spec.style;
    wc.lpfnWndProc = spec.procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = spec.cursor ? LoadCursorW(nullptr, spec.cursor) : nullptr;
    wc.hbrBackground = spec.background;
    wc.lpszClassName = spec.name;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// The record bound to a window by record_window_procedure; none before WM_NCCREATE and
// from WM_NCDESTROY on.
template <typename Record>
Record* window_record(HWND window) noexcept {
    return reinterpret_cast<Record*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

// What a message whose handler threw gets unless the window says otherwise: the default
// handling.
inline LRESULT CALLBACK default_window_answer(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcW(window, message, wparam, lparam);
}

template <typename Record>
using RecordMessageHandler = LRESULT (*)(HWND window, Record& record, UINT message, WPARAM wparam, LPARAM lparam);

// The procedure of a window whose record is its creation parameter (CreateWindowExW's last
// argument); the window's owner keeps the record alive while the window lives. `handle`
// sees every message from WM_NCCREATE (the record bound just before) to WM_NCDESTROY (the
// record already unbound, so nothing reaches it through the window after). Messages
// without a record, such as the WM_GETMINMAXINFO before WM_NCCREATE, get the default
// handling. Nothing escapes into the system's dispatch: a message whose handler threw gets
// `failed`'s answer.
template <typename Record, RecordMessageHandler<Record> handle, WNDPROC failed = &default_window_answer>
LRESULT CALLBACK record_window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    Record* record = window_record<Record>(window);
    if (!record) return DefWindowProcW(window, message, wparam, lparam);
    if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    try {
        return handle(window, *record, message, wparam, lparam);
    } catch (...) {
        return failed(window, message, wparam, lparam);
    }
}

}  // namespace zelmot
