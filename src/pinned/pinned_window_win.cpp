/*
 * Opens a pinned window and handles its messages. create_pin_window moves the image into a heap
 * record, hands the record's address to the window and returns both in one PinnedWindowWin;
 * handle_pin_message then works on that record. The menu's closing commands and Escape end in
 * DestroyWindow, and WM_NCDESTROY marks the record closed and requests a frame. The record
 * therefore has to outlive the window.
 */
#include "pinned/pinned_window_win.h"

#include <fmt/format.h>

#include "base/error_text.h"
#include "base/geometry_win.h"
#include "base/native_window_win.h"
#include "base/text_encoding.h"
#include "pinned/pin_geometry.h"

namespace zelmot {

namespace {

constexpr wchar_t kPinClass[] = L"ZelmotikPin";
constexpr wchar_t kPinTitle[] = L"Закреплённый скриншот";

void paint(HWND window, const PinnedWindowShared& shared) {
    const PaintDc paint_dc(window);
    const HDC dc = paint_dc.get();
    // The black fill comes first and stays visible as bands wherever the fitted image does not
    // reach.
    FillRect(dc, &paint_dc.area(), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    RECT client;
    GetClientRect(window, &client);
    // An image with a zero side leaves the window black; pin_image_in_client would otherwise
    // divide by zero.
    if (shared.width > 0 && shared.height > 0) {
        const Rect image_in_client = pin_image_in_client(rect_from_win(client).size(), shared.width, shared.height);
        // Bit fields that take the bytes as red, green, blue and ignore alpha: no conversion.
        BITMAPV4HEADER header{};
        header.bV4Size = sizeof(header);
        header.bV4Width = LONG(shared.width);
        // A negative height declares the rows top-down, as the record stores them; a positive one
        // would draw the image upside down.
        header.bV4Height = -LONG(shared.height);
        header.bV4Planes = 1;
        header.bV4BitCount = 32;
        header.bV4V4Compression = BI_BITFIELDS;
        // The masks apply to a little-endian 32-bit value: bytes 10 20 30 FF (hex) read as
        // 0xFF302010, so red, the first byte, is in the low eight bits.
        header.bV4RedMask = 0x000000FF;
        header.bV4GreenMask = 0x0000FF00;
        header.bV4BlueMask = 0x00FF0000;
        header.bV4AlphaMask = 0;
        SetStretchBltMode(dc, HALFTONE);
        SetBrushOrgEx(dc, 0, 0, nullptr);  // HALFTONE needs it reset
        StretchDIBits(dc, image_in_client.x(), image_in_client.y(), image_in_client.width(), image_in_client.height(),
                      0, 0, int(shared.width), int(shared.height), shared.pixels.data(),
                      reinterpret_cast<const BITMAPINFO*>(&header), DIB_RGB_COLORS, SRCCOPY);
    }
}

void show_context_menu(HWND window) {
    const UniqueMenu menu(CreatePopupMenu());
    if (!menu) return;
    for (const PinMenuEntry& entry : kPinMenu) {
        const std::wstring text = utf8_to_utf16_lossy(entry.text);
        // The item's enum value becomes the command id. The values start at 1, which leaves 0 to
        // mean that the menu was dismissed.
        AppendMenuW(menu.get(), MF_STRING, UINT_PTR(entry.item), text.c_str());
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // TPM_RETURNCMD returns the chosen id here instead of posting WM_COMMAND, which
    // handle_pin_message has no case for.
    const UINT command = UINT(TrackPopupMenu(menu.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0,
                                             window, nullptr));
    apply_pin_menu_command(window, command);
}

void zoom(HWND window, int32_t delta) {
    RECT r;
    if (!GetWindowRect(window, &r)) return;
    const Size next = pin_wheel_size(rect_from_win(r).size(), delta);
    // With SWP_NOMOVE the top-left corner stays put and the window grows to the right and
    // downwards; the zeros are ignored.
    SetWindowPos(window, nullptr, 0, 0, next.width, next.height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace

void PinnedWindowWin::destroy() {
    // The window goes first: its WM_NCDESTROY still writes to the shared record and uses the
    // repaint handle in it. A missing record counts as closed, so a second call is told that there
    // is no window left to destroy.
    drop_window(window_, !shared_ || shared_->closed);
    document_.reset();
    shared_.reset();
}

void apply_pin_menu_command(HWND window, uint32_t command) {
    PinnedWindowShared* shared = window_record<PinnedWindowShared>(window);
    if (!shared) return;
    // The stored display size is the one computed at creation and does not follow the zoom, so a
    // reset of a 1600 × 900 image asks for 816 × 489 however far it was zoomed.
    const PinMenuEffect effect = pin_menu_effect(command, {shared->display_width, shared->display_height});
    if (effect.return_to_editor) shared->return_to_editor = true;
    if (effect.resize_outer) {
        SetWindowPos(window, nullptr, 0, 0, effect.resize_outer->width, effect.resize_outer->height,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // This comes last because DestroyWindow delivers WM_NCDESTROY before it returns. The
    // return_to_editor flag is already set by then, so the frame requested there finds both flags.
    if (effect.destroy) DestroyWindow(window);
}

namespace {

// WM_NCCREATE goes on to the default handling: it sets the title, the caption would be blank
// without it.
LRESULT handle_pin_message(HWND window, PinnedWindowShared& shared, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_SIZE:
            // A new size rescales and recentres the whole image, so the entire client area is
            // repainted, not just the newly exposed strip.
            InvalidateRect(window, nullptr, TRUE);
            return 0;
        case WM_PAINT:
            paint(window, shared);
            return 0;
        case WM_CONTEXTMENU:
            show_context_menu(window);
            return 0;
        case WM_KEYDOWN:
            if (wparam == VK_ESCAPE) {
                // Escape closes without setting return_to_editor, the same result as the menu's
                // Close.
                DestroyWindow(window);
                return 0;
            }
            break;
        case WM_MOUSEWHEEL:
            zoom(window, GET_WHEEL_DELTA_WPARAM(wparam));
            return 0;
        case WM_GETMINMAXINFO: {
            // The zoom's own limits, not the system's default tracking size (about the screen).
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            // These are the constants pin_wheel_size clamps to, so dragging the border and turning
            // the wheel stop at the same sizes. Change them together.
            limits->ptMinTrackSize = {kPinMinOuterWidth, kPinMinOuterHeight};
            limits->ptMaxTrackSize = {kPinMaxOuterWidth, kPinMaxOuterHeight};
            return 0;
        }
        case WM_NCDESTROY:
            // The flag is set before the frame is requested, so that frame already sees the window
            // as closed. The message then goes on to DefWindowProcW, which frees the window's
            // internal data.
            shared.closed = true;
            shared.context.repaint();
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

std::expected<std::unique_ptr<PinnedWindowWin>, std::string> create_pin_window(RgbaBitmap image,
                                                                               RepaintHandle context) {
    auto shared = std::make_unique<PinnedWindowShared>();
    // A negative side becomes 0 before the unsigned cast, which would otherwise turn it into a
    // huge width. With both sides 0 the display size is 0 × 0 and the requested outer size 16 ×
    // 39.
    shared->width = uint32_t(image.width > 0 ? image.width : 0);
    shared->height = uint32_t(image.height > 0 ? image.height : 0);
    shared->pixels = std::move(image.pixels);
    shared->context = std::move(context);
    const Size display = pin_display_size(shared->width, shared->height);
    shared->display_width = display.width;
    shared->display_height = display.height;

    if (!ensure_window_class({.name = kPinClass,
                              .procedure = &record_window_procedure<PinnedWindowShared, &handle_pin_message>,
                              .cursor = IDC_ARROW})) {
        return std::unexpected(fmt::format("Окно не создано: {}", last_os_error_text()));
    }
    const Size outer = pin_outer_size(display);
    // The last argument passes the record's address to the window. Moving the unique_ptr into
    // PinnedWindowWin below leaves the record where it is on the heap, so that address stays
    // valid. Its type must match the template argument of record_window_procedure above.
    UniqueWindow window(CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kPinClass, kPinTitle,
                                        WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX, CW_USEDEFAULT,
                                        CW_USEDEFAULT, outer.width, outer.height, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), shared.get()));
    if (!window) return std::unexpected(fmt::format("Окно не создано: {}", last_os_error_text()));
    ShowWindow(window.get(), SW_SHOWNOACTIVATE);
    return std::make_unique<PinnedWindowWin>(std::move(shared), std::move(window));
}

}  // namespace zelmot
