#include "host/host_windows_win.h"

#include <shellscalingapi.h>

#include <algorithm>
#include <cassert>
#include <memory>

#include "base/error_text.h"
#include "base/native_window_win.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "host/gui_store.h"
#include "host/host_input_win.h"
#include "host/host_state_win.h"

namespace zelmot {
namespace {

constexpr wchar_t kWindowClass[] = L"ZelmotGuiWindow";

// Never returns zero, which lets dpi_for_point_position use zero for "no monitor found".
UINT monitor_dpi(HMONITOR monitor) {
    UINT dx = 96, dy = 96;
    if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dx, &dy)) && dx) return dx;
    return 96;
}

UINT primary_dpi() { return monitor_dpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)); }

UINT dpi_for_point_position(PointF position) {
    struct Search {
        PointF position;
        UINT dpi = 0;
    } search{position};
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR monitor, HDC, LPRECT rect, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            const UINT dpi = monitor_dpi(monitor);
            const float k = float(dpi) / 96.0f;
            const LONG x = LONG(s->position.x * k), y = LONG(s->position.y * k);
            if (x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom) {
                s->dpi = dpi;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.dpi ? search.dpi : primary_dpi();
}

}  // namespace

std::expected<void, std::string> register_window_class() {
    if (!ensure_window_class({.name = kWindowClass,
                              .procedure = &host_window_proc,
                              .cursor = IDC_ARROW,
                              .style = CS_HREDRAW | CS_VREDRAW})) {
        return std::unexpected("RegisterClassExW: " + last_os_error_text());
    }
    return {};
}

HostWindow* open_window(const ViewportSpec& window_options) {
    HostState& state = host_state();
    auto window = std::make_unique<HostWindow>();
    window->id = window_options.id;
    window->transparent = window_options.transparent;
    window->min_size = window_options.min_inner_size;
    const bool composed = state.compose != nullptr;
    DWORD style = window_options.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
    if (!window_options.resizable && window_options.decorations) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
    DWORD ex_style = composed ? WS_EX_NOREDIRECTIONBITMAP : 0;
    // A frameless window is no tool window: window managers (Wine's on X) give the
    // keyboard only to windows that may appear in a taskbar.

    // Sized in points: the DPI of the monitor it will open on. A position in points
    // belongs to the monitor that contains it once multiplied by that monitor's scale.
    UINT dpi = window_options.position_in_screen ? dpi_for_point_position(*window_options.position_in_screen) : primary_dpi();
    const float scale = float(dpi) / 96.0f;
    RECT rect{0, 0, LONG(window_options.inner_size.width * scale), LONG(window_options.inner_size.height * scale)};
    AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
    int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
    if (const auto& at = window_options.position_in_screen) x = LONG(at->x * scale), y = LONG(at->y * scale);
    const std::wstring title = utf8_to_utf16_lossy(window_options.title);
    state.creating = window.get();
    const HWND created = CreateWindowExW(ex_style, kWindowClass, title.c_str(), style, x, y, rect.right - rect.left,
                                         rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    state.creating = nullptr;
    if (!created) {
        // A creation that failed after WM_NCCREATE was undone by the system already.
        (void)window->hwnd.release();
        return nullptr;
    }
    assert(window->hwnd.get() == created && "WM_NCCREATE gave the window its handle");
    window->dpi = GetDpiForWindow(window->hwnd.get());
    if (window->dpi == 0) window->dpi = 96;
    RECT client{};
    GetClientRect(window->hwnd.get(), &client);
    window->width = UINT(std::max<LONG>(client.right, 1));
    window->height = UINT(std::max<LONG>(client.bottom, 1));
    if (!window->swap_chain.create(state.renderer.device(), state.compose, window->hwnd.get(), window->width,
                                   window->height)) {
        return nullptr;
    }
    window->imgui = ImGui::CreateContext(state.fonts.atlas_for(window->dpi));
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(window->imgui);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_RendererHasVtxOffset;
    io.BackendPlatformName = "zelmot_win32";
    io.BackendRendererName = "zelmot_d3d11";
    io.ImeWindowHandle = window->hwnd.get();
    map_keys(io);
    ImGui::SetCurrentContext(previous);
    HostWindow* raw = window.get();
    state.windows[window_options.id] = std::move(window);
    if (window_options.id == kRootViewportId) state.root = raw;
    return raw;
}

void resize_window(HostWindow& window, UINT width, UINT height) {
    width = std::max<UINT>(width, 1), height = std::max<UINT>(height, 1);
    // An unchanged size returns early, sparing the buffers and the render target a rebuild.
    if (width == window.width && height == window.height) return;
    window.width = width, window.height = height;
    window.swap_chain.resize(width, height);
}

void close_window(const std::string& id) {
    HostState& state = host_state();
    auto it = state.windows.find(id);
    if (it == state.windows.end()) return;
    std::unique_ptr<HostWindow> window = std::move(it->second);
    state.windows.erase(it);
    if (window.get() == state.root) state.root = nullptr;
    if (window->imgui) {
        forget_gui_context(window->imgui);
        ImGui::DestroyContext(window->imgui);
    }
    window->swap_chain.release();
    // Unbound first: what its destruction sends gets the default handling.
    if (window->hwnd) SetWindowLongPtrW(window->hwnd.get(), GWLP_USERDATA, 0);
    window->hwnd.reset();
}

void HostWindow::request_focus() {
    if (!hwnd) return;
    // Activating, not just raising, is what gives a frameless popup the keyboard.
    ShowWindow(hwnd.get(), SW_SHOW);
    BringWindowToTop(hwnd.get());
    SetForegroundWindow(hwnd.get());
    SetFocus(hwnd.get());
}

// Stores the id rather than a pointer, and a later request replaces an earlier one.
void HostWindow::start_window_drag(WindowDragKind kind) { host_state().pending_drag = {{id, kind}}; }

void run_window_drag(HostWindow& window, WindowDragKind kind) {
    // The system's loop follows the pointer from here until the button goes up.
    static constexpr WPARAM kSizeEdge[] = {
        0,            // Move
        WMSZ_TOP,     WMSZ_BOTTOM,      WMSZ_RIGHT,   WMSZ_LEFT,
        WMSZ_TOPRIGHT, WMSZ_BOTTOMRIGHT, WMSZ_TOPLEFT, WMSZ_BOTTOMLEFT,
    };
    constexpr WPARAM kMoveWithMouse = SC_MOVE | HTCAPTION;
    const WPARAM command = kind == WindowDragKind::Move ? kMoveWithMouse : SC_SIZE | kSizeEdge[size_t(kind)];
    POINT at{};
    GetCursorPos(&at);
    ReleaseCapture();
    SendMessageW(window.hwnd.get(), WM_SYSCOMMAND, command, MAKELPARAM(at.x, at.y));
}

void set_window_icon(HWND hwnd, const RgbaBitmap& icon) {
    BITMAPV5HEADER header{};
    header.bV5Size = sizeof(header);
    header.bV5Width = icon.width;
    // A negative height makes the bitmap top-down, matching the row order of the source pixels.
    header.bV5Height = -icon.height;
    header.bV5Planes = 1;
    header.bV5BitCount = 32;
    header.bV5Compression = BI_BITFIELDS;
    header.bV5RedMask = 0x00FF0000;
    header.bV5GreenMask = 0x0000FF00;
    header.bV5BlueMask = 0x000000FF;
    header.bV5AlphaMask = 0xFF000000;
    void* bits = nullptr;
    const UniqueBitmap color(CreateDIBSection(WindowDc(nullptr).get(), reinterpret_cast<BITMAPINFO*>(&header),
                                              DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!color) return;
    auto* dst = static_cast<uint8_t*>(bits);
    for (size_t i = 0; i < icon.pixels.size(); i += 4) {
        // Swaps red and blue to fit the masks above: RGBA 10, 20, 30, 255 is stored as 30, 20, 10,
        // 255. Rows of 32-bit pixels have no padding, so one running index covers the image.
        dst[i] = icon.pixels[i + 2], dst[i + 1] = icon.pixels[i + 1], dst[i + 2] = icon.pixels[i], dst[i + 3] = icon.pixels[i + 3];
    }
    const UniqueBitmap mask(CreateBitmap(icon.width, icon.height, 1, 1, nullptr));
    ICONINFO info{TRUE, 0, 0, mask.get(), color.get()};
    // The icon copies both bitmaps; the window keeps the icon itself.
    UniqueIcon handle(CreateIconIndirect(&info));
    if (handle) {
        SendMessageW(hwnd, WM_SETICON, ICON_BIG, LPARAM(handle.get()));
        // Both sizes share one icon. Ownership is given up here because the window goes on using
        // the handle after this function returns.
        SendMessageW(hwnd, WM_SETICON, ICON_SMALL, LPARAM(handle.release()));
    }
}

}  // namespace zelmot
