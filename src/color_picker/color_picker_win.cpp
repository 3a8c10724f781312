#include "color_picker/color_picker_win.h"

#include <dwmapi.h>

#include "base/native_window_win.h"
#include "capture/screen_capture_win.h"

namespace zelmot {
namespace {

// The live screen pixel at a point, through the same GDI grab as screenshots. The caller
// hides the picker first, so its own faint layer is not in the picture.
std::optional<Rgba8> read_screen_pixel(POINT at) {
    const ScreenRect one{at.x, at.y, 1, 1};
    auto surface = create_capture_surface(one);
    if (!surface) return std::nullopt;
    auto pixels = grab_screen_into(*surface, one, false, ClickHighlight{});
    if (!pixels || pixels->size() < 4) return std::nullopt;
    const uint8_t* p = pixels->data();  // blue, green, red, reserved
    return Rgba8{p[2], p[1], p[0], 255};
}

std::optional<Rgba8> pick_under_cursor(HWND window) {
    POINT at{};
    // Read before the hide and the flush, so a cursor that moves during that wait does not shift
    // the pick.
    const bool have_cursor = GetCursorPos(&at);
    ShowWindow(window, SW_HIDE);
    DwmFlush();  // let the desktop be composed once without the picker
    if (!have_cursor) return std::nullopt;
    return read_screen_pixel(at);
}

std::optional<PickerEvent> event_of(UINT message, WPARAM wparam) {
    switch (message) {
    case WM_LBUTTONUP: return PickerEvent::LeftButtonUp;
    case WM_RBUTTONUP: return PickerEvent::RightButtonUp;
    case WM_KEYDOWN: return wparam == VK_ESCAPE ? PickerEvent::EscapeKey : PickerEvent::OtherKey;
    case WM_CLOSE: return PickerEvent::CloseRequest;
    case WM_DISPLAYCHANGE: return PickerEvent::DisplayChange;
    case WM_ACTIVATE: return LOWORD(wparam) == WA_INACTIVE ? PickerEvent::Deactivated : PickerEvent::OtherActivation;
    default: return std::nullopt;
    }
}

LRESULT handle_picker_message(HWND window, ColorPickerState& state, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCDESTROY) {
        state.window_destroyed = true;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    const std::optional<PickerEvent> event = event_of(message, wparam);
    if (!event) return DefWindowProcW(window, message, wparam, lparam);
    std::optional<Rgba8> pixel;
    if (*event == PickerEvent::LeftButtonUp) {
        state.picker.armed = false;  // hiding the window deactivates it
        pixel = pick_under_cursor(window);
    }
    if (!state.picker.on_event(*event, pixel)) return DefWindowProcW(window, message, wparam, lparam);
    ShowWindow(window, SW_HIDE);  // stays hidden until its owner destroys it
    state.repaint.repaint_of(state.viewport);
    return 0;
}

}  // namespace

ColorPickerHandle::~ColorPickerHandle() { drop_window(window_, !window_exists()); }

std::unique_ptr<ColorPickerHandle> start_color_picker(HWND owner, RepaintHandle repaint, std::string viewport) {
    if (!owner) return nullptr;
    auto state = std::make_unique<ColorPickerState>();
    state->repaint = std::move(repaint);
    state->viewport = std::move(viewport);
    if (!ensure_window_class({.name = kColorPickerWindowClass,
                              .procedure = &record_window_procedure<ColorPickerState, &handle_picker_message>,
                              .cursor = IDC_CROSS,
                              .background = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))})) {
        return nullptr;
    }
    const ScreenRect desk = get_virtual_screen_rect();
    UniqueWindow owned(CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kColorPickerWindowClass,
                                       L"Пипетка: выберите цвет на экране", WS_POPUP, desk.x(), desk.y(),
                                       desk.width(), desk.height(), owner, nullptr, GetModuleHandleW(nullptr),
                                       state.get()));
    if (!owned) return nullptr;
    const HWND window = owned.get();
    // From here the handle owns the window: every early return destroys it.
    auto handle = std::make_unique<ColorPickerHandle>(std::move(state), std::move(owned));
    ColorPickerState* record = window_record<ColorPickerState>(window);
    const bool layered = SetLayeredWindowAttributes(window, 0, 1, LWA_ALPHA);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    if (!layered || GetForegroundWindow() != window || !record) return nullptr;
    record->picker.armed = true;
    return handle;
}

}  // namespace zelmot
