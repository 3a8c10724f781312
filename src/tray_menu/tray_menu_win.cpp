#include "tray_menu/tray_menu_win.h"

#include <windows.h>

#include <thread>

#include "capture/screen_capture_win.h"
#include "base/geometry_win.h"
#include "base/native_window_win.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "tray_menu/tray_menu.h"
#include "tray_menu/tray_menu_paint.h"

namespace zelmot {
namespace {

constexpr wchar_t kOwnerClass[] = L"ZelmotTrayMenuOwner";
constexpr wchar_t kOwnerTitle[] = L"Zelmot — меню трея";

// What the owner window reads while the menu is open; lives on the menu thread.
struct TrayMenuState {
    // Item data is an index into this vector, so it must not change while the menu is open.
    TrayMenuItems items;
    // Borrowed from the UniqueFont in run_tray_menu; null leaves the device context's own font in
    // use.
    HFONT font = nullptr;
    float scale = 1.0f;
    bool dark = false;
    TrayMenuMetrics metrics;
    TrayMenuPalette palette;
};

COLORREF to_colorref(Rgb c) { return RGB(c.r, c.g, c.b); }

void draw_item(const TrayMenuState& state, const DRAWITEMSTRUCT& dis) {
    const size_t index = size_t(dis.itemData);
    const TrayMenuItem& item = state.items[index];
    const Size item_size = rect_from_win(dis.rcItem).size();
    const int32_t w = item_size.width, h = item_size.height;

    std::vector<uint8_t> mask;
    if (!item.separator() && item.icon) mask = make_icon_mask(*item.icon, state.metrics.icon_size);
    TrayItemPaint paint;
    paint.width = w;
    paint.height = h;
    paint.index = uint32_t(index);
    paint.row_count = uint32_t(state.items.size());
    paint.separator = item.separator();
    paint.selected = (dis.itemState & ODS_SELECTED) != 0;
    paint.icon_mask = mask;
    const std::vector<uint8_t> pixels = compose_tray_menu_item(paint, state.metrics, state.palette);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dis.hDC, dis.rcItem.left, dis.rcItem.top, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), pixels.data(),
                      &info, DIB_RGB_COLORS);

    if (item.separator()) return;
    const std::wstring label = utf8_to_utf16_lossy(item.label);
    const SavedDc saved(dis.hDC);  // gives the menu's DC its font back
    if (state.font) SelectObject(dis.hDC, state.font);
    SetBkMode(dis.hDC, TRANSPARENT);
    SetTextColor(dis.hDC, to_colorref(state.palette.ink));
    RECT text_rect = dis.rcItem;
    text_rect.left += state.metrics.text_left;
    DrawTextW(dis.hDC, label.c_str(), int(label.size()), &text_rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

LRESULT handle_tray_menu_message(HWND window, const TrayMenuState& state, UINT message, WPARAM wparam,
                                 LPARAM lparam) {
    if (message == WM_MEASUREITEM) {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lparam);
        if (mis->itemData >= state.items.size()) return DefWindowProcW(window, message, wparam, lparam);
        const Size size = measure_tray_menu_item(state.items[mis->itemData].separator(), state.metrics);
        mis->itemWidth = UINT(size.width);
        mis->itemHeight = UINT(size.height);
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lparam);
        if (dis->itemData >= state.items.size()) return DefWindowProcW(window, message, wparam, lparam);
        if (rect_from_win(dis->rcItem).empty()) return TRUE;
        draw_item(state, *dis);
        return TRUE;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Shows the menu and returns the chosen identifier, 0 when dismissed or not shown.
UINT track_menu(const TrayMenuState& state, HWND owner, HBRUSH background, int32_t x, int32_t y) {
    const UniqueMenu owned_menu(CreatePopupMenu());
    if (!owned_menu) return 0;
    HMENU menu = owned_menu.get();
    MENUINFO mi{};
    mi.cbSize = sizeof(mi);
    mi.fMask = MIM_BACKGROUND | MIM_STYLE;
    mi.dwStyle = MNS_NOCHECK;
    mi.hbrBack = background;
    SetMenuInfo(menu, &mi);
    // Sized up front, so the buffers whose addresses go to SetMenuItemInfoW do not move while the
    // loop runs.
    std::vector<std::wstring> labels(state.items.size());
    for (size_t i = 0; i < state.items.size(); ++i) {
        const TrayMenuItem& item = state.items[i];
        const UINT flags = MF_OWNERDRAW | (item.separator() ? MF_SEPARATOR : 0);
        // The identifier is the row plus one, because TrackPopupMenuEx returns 0 for a dismissed
        // menu: row 0 becomes 1, row 3 becomes 4.
        AppendMenuW(menu, flags, UINT_PTR(i + 1), reinterpret_cast<LPCWSTR>(i));  // item data: the row
        if (item.separator()) continue;
        // The text too, so the menu's keyboard search and accessibility see the label.
        labels[i] = utf8_to_utf16_lossy(item.label);
        MENUITEMINFOW mii{};
        mii.cbSize = sizeof(mii);
        // The mask leaves the item type out, so the owner-draw flag set by AppendMenuW stays in
        // force.
        mii.fMask = MIIM_STRING | MIIM_DATA;
        mii.dwTypeData = labels[i].data();
        mii.dwItemData = ULONG_PTR(i);
        SetMenuItemInfoW(menu, UINT(i), TRUE, &mii);
    }
    ShowWindow(owner, SW_SHOW);
    // A popup menu closes on a click elsewhere only if its owner is the foreground window, which
    // is why the empty window is shown and activated first.
    SetForegroundWindow(owner);
    // TPM_RETURNCMD makes the call return the identifier instead of sending WM_COMMAND. The call
    // runs its own message loop, so this thread needs none.
    return UINT(TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, owner, nullptr));
}

}  // namespace

std::optional<AppCommand> run_tray_menu(int32_t x, int32_t y, bool dark, bool quiet,
                                        const std::optional<std::string>& tray_menu_label) {
    TrayMenuState state;
    state.items = build_tray_menu_items(quiet, tray_menu_label);
    state.scale = get_dpi_scale_at(POINT{x, y});
    state.dark = dark;
    state.metrics = tray_menu_metrics(state.scale);
    state.palette = tray_menu_palette(dark);
    constexpr WNDPROC procedure = &record_window_procedure<const TrayMenuState, &handle_tray_menu_message>;
    if (!ensure_window_class({.name = kOwnerClass, .procedure = procedure})) return std::nullopt;

    // Dropped in reverse: the brush, the owner window, then the font it drew with.
    const UniqueFont font(CreateFontW(state.metrics.font_height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                      DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI"));
    state.font = font.get();
    const UniqueWindow owner(CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, kOwnerTitle, WS_POPUP, x, y, 0, 0,
                                             nullptr, nullptr, GetModuleHandleW(nullptr), &state));
    const Rgb bg = state.palette.background;
    const UniqueBrush background(CreateSolidBrush(RGB(bg.r, bg.g, bg.b)));
    UINT chosen = 0;
    if (owner) chosen = track_menu(state, owner.get(), background.get(), x, y);
    return tray_menu_choice(state.items, chosen);
}

void run_tray_menu_thread(CommandSender commands, RepaintHandle repaint, std::optional<std::string> tray_menu_label,
                          int32_t x, int32_t y, bool dark, bool quiet) {
    const std::optional<AppCommand> chosen = run_tray_menu(x, y, dark, quiet, tray_menu_label);
    report_tray_menu_result(chosen, commands, repaint);
}

void start_tray_menu_thread(CommandSender commands, RepaintHandle repaint, std::optional<std::string> tray_menu_label,
                            int32_t x, int32_t y, bool dark, bool quiet) {
    // The arguments are moved or copied into the thread, so it holds no reference to the caller's
    // variables after this function returns.
    std::thread(run_tray_menu_thread, std::move(commands), std::move(repaint), std::move(tray_menu_label), x, y, dark,
                quiet)
        .detach();
}

}  // namespace zelmot
