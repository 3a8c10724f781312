#include "main/tray_icon_win.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>
#include <cassert>
#include <cwchar>

#include "base/native_window_win.h"
#include "base/text_encoding.h"

namespace zelmot {
namespace {

constexpr wchar_t kWindowClass[] = L"ZelmotTrayIconWindow";
constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
constexpr WORD kColourIconResource = 1;  // the monochrome variant is the next ordinal

// A function-local static is built on first use, so a handler can be installed before any icon
// exists.
TrayEventHandler& tray_handler() {
    static TrayEventHandler handler;  // main thread only
    return handler;
}

// A double click keeps the default state Up, and a move keeps the default button Left and state
// Up, so a reader of the event must look at kind first.
std::optional<TrayIconEvent> event_from_message(UINT message) {
    TrayIconEvent e;
    switch (message) {
    case WM_LBUTTONDOWN: e.button = TrayButton::Left, e.state = TrayButtonState::Down; break;
    case WM_LBUTTONUP: e.button = TrayButton::Left, e.state = TrayButtonState::Up; break;
    case WM_RBUTTONDOWN: e.button = TrayButton::Right, e.state = TrayButtonState::Down; break;
    case WM_RBUTTONUP: e.button = TrayButton::Right, e.state = TrayButtonState::Up; break;
    case WM_MBUTTONDOWN: e.button = TrayButton::Middle, e.state = TrayButtonState::Down; break;
    case WM_MBUTTONUP: e.button = TrayButton::Middle, e.state = TrayButtonState::Up; break;
    case WM_LBUTTONDBLCLK: e.kind = TrayEventKind::DoubleClick, e.button = TrayButton::Left; break;
    case WM_RBUTTONDBLCLK: e.kind = TrayEventKind::DoubleClick, e.button = TrayButton::Right; break;
    case WM_MBUTTONDBLCLK: e.kind = TrayEventKind::DoubleClick, e.button = TrayButton::Middle; break;
    case WM_MOUSEMOVE: e.kind = TrayEventKind::Move; break;
    default: return std::nullopt;
    }
    return e;
}

}  // namespace

struct NotifyAreaIcon::Impl {
    TrayIconImage image;
    std::wstring tooltip;
    UINT taskbar_created = 0;
    bool added = false;
    UniqueWindow window;  // last: destroyed first, while the record it is bound to is whole

    NOTIFYICONDATAW data(UINT flags) const {
        NOTIFYICONDATAW nid{};
        nid.cbSize = sizeof(nid);
        nid.hWnd = window.get();
        nid.uID = kIconId;
        nid.uFlags = flags;
        nid.uCallbackMessage = kCallbackMessage;
        nid.hIcon = image.get();
        const size_t n = std::min(tooltip.size(), std::size(nid.szTip) - 1);
        std::wmemcpy(nid.szTip, tooltip.data(), n);
        nid.szTip[n] = L'\0';
        return nid;
    }

    // A refused add never clears `added`: TaskbarCreated also arrives while the shell still
    // holds the icon (a display change), and the icon must still be removed at the end.
    bool add() {
        NOTIFYICONDATAW nid = data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
        const bool ok = Shell_NotifyIconW(NIM_ADD, &nid) != FALSE;
        added = added || ok;
        return ok;
    }
};

namespace {

LRESULT handle_tray_window_message(HWND window, NotifyAreaIcon::Impl& impl, UINT message, WPARAM wparam,
                                   LPARAM lparam) {
    if (message == kCallbackMessage) {
        if (auto event = event_from_message(UINT(LOWORD(lparam)))) {
            POINT p{};
            GetCursorPos(&p);
            event->x = p.x;
            event->y = p.y;
            event->icon_id = UINT(wparam);
            // A copy: the handler may replace itself while it runs.
            if (TrayEventHandler handler = tray_handler()) handler(*event);
        }
        return 0;
    }
    if (impl.taskbar_created != 0 && message == impl.taskbar_created) {
        // The shell restarted and forgot every icon.
        impl.add();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

bool register_tray_window_class() {
    constexpr WNDPROC procedure = &record_window_procedure<NotifyAreaIcon::Impl, &handle_tray_window_message>;
    return ensure_window_class({.name = kWindowClass, .procedure = procedure});
}

}  // namespace

TrayIconImage load_tray_icon(bool monochrome) {
    const int cx = std::max(GetSystemMetrics(SM_CXSMICON), 1);
    const int cy = std::max(GetSystemMetrics(SM_CYSMICON), 1);
    const WORD ordinal = WORD(kColourIconResource + (monochrome ? 1 : 0));
    HANDLE icon = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ordinal), IMAGE_ICON, cx, cy, LR_DEFAULTCOLOR);
    return TrayIconImage(static_cast<HICON>(icon));
}

void set_tray_event_handler(TrayEventHandler handler) { tray_handler() = std::move(handler); }

NotifyAreaIcon::NotifyAreaIcon(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<NotifyAreaIcon> NotifyAreaIcon::create(TrayIconImage image, const std::string& tooltip) {
    if (!image || !register_tray_window_class()) return nullptr;
    auto impl = std::make_unique<Impl>();
    impl->image = std::move(image);
    impl->tooltip = utf8_to_utf16_lossy(tooltip);
    impl->taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    // A hidden top-level window: message-only windows miss the TaskbarCreated broadcast.
    impl->window.reset(CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"Zelmot", WS_POPUP, 0, 0, 0, 0, nullptr,
                                       nullptr, GetModuleHandleW(nullptr), impl.get()));
    if (!impl->window || !impl->add()) return nullptr;
    return std::unique_ptr<NotifyAreaIcon>(new NotifyAreaIcon(std::move(impl)));
}

NotifyAreaIcon::~NotifyAreaIcon() {
    if (!impl_) return;
    if (impl_->added) {
        NOTIFYICONDATAW nid = impl_->data(0);
        Shell_NotifyIconW(NIM_DELETE, &nid);
    }
}

bool NotifyAreaIcon::set_image(TrayIconImage image) {
    if (!image) return false;
    NOTIFYICONDATAW nid = impl_->data(NIF_ICON);
    nid.hIcon = image.get();
    if (!Shell_NotifyIconW(NIM_MODIFY, &nid)) return false;
    impl_->image = std::move(image);  // the old image is released only after the shell let go
    return true;
}

}  // namespace zelmot
