#include "main/hotkey_win.h"

#include <windows.h>

#include "base/error_text.h"
#include "base/native_window_win.h"

namespace zelmot {
namespace {

constexpr wchar_t kWindowClass[] = L"ZelmotHotkeyWindow";

HotkeyEventHandler& hotkey_handler() {
    static HotkeyEventHandler handler;  // main thread only
    return handler;
}

LRESULT CALLBACK hotkey_window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
    if (message == WM_HOTKEY) {
        try {
            if (HotkeyEventHandler handler = hotkey_handler()) handler({uint32_t(wparam), true});
        } catch (...) {
            // A press whose command could not be sent is lost; nothing may escape into the
            // system's dispatch.
        }
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

void set_hotkey_event_handler(HotkeyEventHandler handler) { hotkey_handler() = std::move(handler); }

std::unique_ptr<HotkeyWindow> HotkeyWindow::create() {
    if (!ensure_window_class({.name = kWindowClass, .procedure = &hotkey_window_proc})) return nullptr;
    UniqueWindow window(CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        GetModuleHandleW(nullptr), nullptr));
    if (!window) return nullptr;
    return std::unique_ptr<HotkeyWindow>(new HotkeyWindow(std::move(window)));
}

std::expected<HotkeyCombo, std::string> HotkeyWindow::register_combo(std::string_view text) {
    auto combo = parse_hotkey_combo(text);
    if (!combo) return combo;
    // Held keys repeat WM_HOTKEY; one press is one capture.
    if (!RegisterHotKey(window_.get(), int(combo->id), combo->modifiers | MOD_NOREPEAT, combo->key)) {
        return std::unexpected(last_os_error_text());
    }
    return combo;
}

void HotkeyWindow::unregister(uint32_t id) { UnregisterHotKey(window_.get(), int(id)); }

}  // namespace zelmot
