/*
 * Runs the panel as a topmost popup window cut to the shape of the ring and the pills, so the
 * recorded area stays uncovered. open_recording_panel creates the window and gives its record to a
 * guard; after that handle_panel_message paints, drags and acts on the buttons. The region is kept
 * in panel_state, which the worker reads too, and message handlers derive the layout from it
 * afresh instead of storing it. Starting a recording fixes an even region, installs the click
 * hook, sets the start time and only then tells the worker. The window, its timer and the hook
 * belong to one thread.
 */
#include "record_overlay/recording_panel_win.h"

#include <uxtheme.h>
#include <windowsx.h>

#include <utility>
#include <vector>

#include "base/geometry_win.h"
#include "base/native_window_win.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"
#include "capture/screen_capture_win.h"
#include "chrome/window_region_win.h"

namespace zelmot {

namespace {

constexpr wchar_t kMainTextBefore[] = L"Начать запись";
constexpr wchar_t kMainTextAfter[] = L"Стоп";
constexpr int32_t kMainIconOffset = 12;  // icon centre from the main button's left edge
// The text is centred in what is left of the button after this indent, 83 of its 103 pixels.
constexpr int32_t kMainTextIndent = 20;
// Clears the grip's dots, which end 13 pixels from its left edge.
constexpr int32_t kLabelIndent = 15;
// DT_VCENTER works only together with DT_SINGLELINE.
constexpr UINT kTextFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr const char* kOpenError = "Не удалось открыть панель записи";

struct EndBufferedPaintCall {
    bool operator()(HPAINTBUFFER buffer) const noexcept { return SUCCEEDED(EndBufferedPaint(buffer, TRUE)); }
};
// A paint buffer, copied to its target DC when dropped.
using UniquePaintBuffer = Unique<owner_traits::NullEmpty<HPAINTBUFFER, EndBufferedPaintCall>>;

// Per thread: the hook runs on the thread that installed it, the main thread.
thread_local std::shared_ptr<LastClick> t_click_target;

// The screens' rectangles on the virtual desktop.
std::vector<ScreenRect> monitor_rects() {
    std::vector<ScreenRect> rects;
    // Captures nothing, so that it converts to the plain callback the system wants; the vector
    // travels through the LPARAM.
    const auto add = [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        MONITORINFO info{};
        // GetMonitorInfoW fails unless the size is filled in first.
        info.cbSize = sizeof(info);
        // TRUE continues the enumeration, so a screen that cannot be read is merely left out.
        if (!GetMonitorInfoW(monitor, &info)) return TRUE;
        const RECT& r = info.rcMonitor;
        try {
            reinterpret_cast<std::vector<ScreenRect>*>(data)->push_back(rect_from_win(r));
        } catch (...) {
            return FALSE;  // nothing may unwind through the system's enumeration
        }
        return TRUE;
    };
    EnumDisplayMonitors(nullptr, nullptr, add, reinterpret_cast<LPARAM>(&rects));
    return rects;  // none found: the layout takes the virtual desktop as one screen
}

// Asks for the desktop and the screens on every call, so a changed screen setup counts from the
// next message on. Painting, hit testing and placement all go through here and therefore agree on
// where things are.
PanelLayout layout_of(const ScreenRect& region) {
    return compute_panel_layout(region, get_virtual_screen_rect(), monitor_rects());
}

bool recording_started(const RecordingPanelWindow& record) { return record.status->started_at.get().has_value(); }

void remove_hook_of(RecordingPanelWindow& record) {
    // Makes repeated calls harmless: both the window's destruction and the guard come here. The
    // hook goes first, then this thread's reference to the last click is dropped. Must run on the
    // thread that installed the hook, as the target is per thread.
    if (!record.hook) return;
    record.hook.reset();
    take_click_target();
}

// A region given in the DC's logical coordinates, moved to its device coordinates (the
// units of a clip region); a paint buffer may have moved the origin.
void to_device_units(HDC dc, HRGN region) {
    // With a window origin of (0, 30) and a viewport origin of (0, 0), a region at y = 33 moves to
    // y = 3. Offsets are enough as long as the DC does not scale.
    POINT window_origin{}, viewport_origin{};
    GetWindowOrgEx(dc, &window_origin);
    GetViewportOrgEx(dc, &viewport_origin);
    OffsetRgn(region, viewport_origin.x - window_origin.x, viewport_origin.y - window_origin.y);
}

// Everything the window shows that lies in the DC's rectangle `piece`: the ring's sides,
// then the pills over them where the bar reaches into it.
void paint_piece(HDC dc, const Rect& piece, const PanelLayout& layout, const ScreenRect& region,
                 const RecordingPanelWindow& record, bool started) {
    // The stock DC brush takes its colour from the DC, so there is no brush to create or delete,
    // but the colour must be set before the fills.
    SetDCBrushColor(dc, kPanelFrameColor);
    HBRUSH frame_brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    // All four sides are drawn whatever the piece is; a buffer keeps just the part inside it.
    for (const Rect& side : panel_ring(layout.frame_rect)) {
        const RECT r = to_win_rect(side);
        FillRect(dc, &r, frame_brush);
    }
    const Rect& bar = layout.bar_rect;
    // Pieces of the ring away from the bar end here and skip the icons and the text.
    if (intersection(piece, bar).empty()) return;

    const PanelPills pills = panel_pills(bar);
    const PanelZone pressed = record.pointer.pressed;
    paint_panel_pill(dc, pills.main_button, started ? kPanelStopColor : kPanelStartColor,
                     pressed == PanelZone::MainButton);
    paint_panel_pill(dc, pills.grip, kPanelGripColor, false);
    paint_panel_pill(dc, pills.close_button, kPanelCloseColor, pressed == PanelZone::CloseButton);

    const Rect& main = pills.main_button;
    const Rect& close = pills.close_button;
    // Icons must follow the pills, since they are blended with the pixels already in the DC.
    paint_panel_icon(dc, main.x() + kMainIconOffset, (main.y() + main.bottom()) / 2,
                     icon_asset(started ? "icon-action-stop" : "icon-action-video"));
    paint_panel_icon(dc, (close.x() + close.right()) / 2, (close.y() + close.bottom()) / 2,
                     icon_asset("icon-action-close"));
    paint_panel_grip(dc, pills.grip);

    // Otherwise the text would be drawn on boxes of the background colour, over the pills' ramps.
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kPanelTextColor);
    // Has to stay in scope for both DrawTextW calls below.
    const SelectedObject font(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT main_text = to_win_rect(main);
    main_text.left += kMainTextIndent;
    DrawTextW(dc, started ? kMainTextAfter : kMainTextBefore, -1, &main_text, kTextFormat);
    const std::optional<MonotonicInstant> start = record.status->started_at.get();
    // Before the start the label shows 00:00 with the region's size, which follows a resize.
    const uint64_t seconds = start ? elapsed_whole_seconds(*start, std::chrono::steady_clock::now()) : 0;
    const std::wstring label = utf8_to_utf16_lossy(format_elapsed_label(seconds, region.width(), region.height()));
    RECT label_rect = to_win_rect(pills.grip);
    label_rect.left += kLabelIndent;
    DrawTextW(dc, label.c_str(), int(label.size()), &label_rect, kTextFormat);
}

// Only the ring and the bar are painted, each piece through its own buffer: a buffer over
// the whole paint rectangle would be as large as the recorded area on every move of a side.
void paint(HWND window, RecordingPanelWindow& record) {
    const PaintDc paint_dc(window);
    if (!paint_dc) return;
    const HDC window_dc = paint_dc.get();
    // The worker copies the region before every frame: the lock is held for this copy only.
    const ScreenRect region = record.panel_state->copy_region();
    const PanelLayout layout = layout_of(region);
    // Read once for the whole paint, so that all pieces show the same main button.
    const bool started = recording_started(record);
    const Rect paint_rect = rect_from_win(paint_dc.area());
    for (const Rect& piece : panel_paint_pieces(layout, paint_rect).view()) {
        const RECT target = to_win_rect(piece);
        HDC buffer_dc = nullptr;
        // Each buffer ends with its turn of the loop, which is when its pixels reach the window.
        // Its DC keeps the window's logical coordinates, so paint_piece draws the same way with or
        // without it.
        const UniquePaintBuffer buffer(
            BeginBufferedPaint(window_dc, &target, BPBF_COMPATIBLEBITMAP, nullptr, &buffer_dc));
        // Without a buffer the piece is drawn straight to the window: it may flicker but still
        // appears.
        paint_piece(buffer && buffer_dc ? buffer_dc : window_dc, piece, layout, region, record, started);
    }
}

void on_timer(HWND window, RecordingPanelWindow& record) {
    const std::optional<MonotonicInstant> start = record.status->started_at.get();
    if (!start) return;
    const uint64_t seconds = elapsed_whole_seconds(*start, std::chrono::steady_clock::now());
    // Ticks within the same whole second change nothing in the label and cause no repaint.
    if (seconds == record.shown_seconds) return;
    record.shown_seconds = seconds;
    // The elapsed time is drawn in the grip pill, so nothing else needs painting.
    const RECT grip = to_win_rect(panel_pills(layout_of(record.panel_state->copy_region()).bar_rect).grip);
    InvalidateRect(window, &grip, FALSE);
}

LPCWSTR cursor_id(PanelCursor cursor) {
    switch (cursor) {
    case PanelCursor::Hand: return IDC_HAND;
    case PanelCursor::SizeAll: return IDC_SIZEALL;
    case PanelCursor::SizeNWSE: return IDC_SIZENWSE;
    case PanelCursor::SizeNESW: return IDC_SIZENESW;
    case PanelCursor::SizeWE: return IDC_SIZEWE;
    case PanelCursor::SizeNS: return IDC_SIZENS;
    // Leaves the switch for the arrow below. With no default case, a compiler can point out a new
    // cursor that is not handled.
    case PanelCursor::Arrow: break;
    }
    return IDC_ARROW;
}

void set_cursor(RecordingPanelWindow& record) {
    const PanelLayout layout = layout_of(record.panel_state->copy_region());
    // WM_SETCURSOR carries no position, so the cursor is asked for on the desktop and then made
    // relative to the window's origin.
    POINT at{};
    GetCursorPos(&at);
    const PanelCursor cursor = panel_cursor_at(layout, at.x - layout.window_rect.x(), at.y - layout.window_rect.y());
    // These are shared system cursors, which must not be destroyed.
    SetCursor(LoadCursorW(nullptr, cursor_id(cursor)));
}

void on_button_down(HWND window, RecordingPanelWindow& record, int32_t x, int32_t y) {
    const ScreenRect region = record.panel_state->copy_region();
    const PanelLayout layout = layout_of(region);
    // A pill that goes down turns darker; the start of a drag changes nothing on the panel.
    if (press_panel(record.pointer, layout, region, x, y)) {
        const RECT bar = to_win_rect(layout.bar_rect);
        InvalidateRect(window, &bar, FALSE);
    }
    // The ring is 2 pixels thick, so the mouse leaves it at once. Capture keeps the moves and the
    // release coming here, and its loss arrives as WM_CAPTURECHANGED.
    SetCapture(window);
}

void on_mouse_move(HWND window, RecordingPanelWindow& record) {
    if (!record.pointer.drag.active) return;
    POINT at{};
    // The message's own coordinates are relative to a window that this very drag moves; the
    // desktop position does not depend on it.
    if (!GetCursorPos(&at)) return;
    const ScreenRect region = drag_recording_region(record.pointer.drag, at.x, at.y, get_virtual_screen_rect());
    // Stored before the window is placed, because the paint that follows reads the region from
    // panel_state.
    record.panel_state->set_region(region);
    place_recording_panel(window, region);
}

void start_recording_now(HWND window, RecordingPanelWindow& record, const ScreenRect& even) {
    place_recording_panel(window, even);
    // Moved out of the record, so the reference ends up with the hook's target or is dropped at
    // the end of this block.
    if (std::shared_ptr<LastClick> last_click = std::move(record.last_click)) {
        UniqueHook hook(SetWindowsHookExW(WH_MOUSE_LL, &handle_mouse_hook_event, GetModuleHandleW(nullptr), 0));
        if (hook) {
            // Not too late after the installation: a low-level hook is called through this
            // thread's message loop, which does not run in between.
            set_click_target(std::move(last_click));
            record.hook = std::move(hook);
        }
        // Not installed: the last click is released here and this recording has no rings.
    }
    // Turns the panel to its started state: the buttons, the label and the timer all go by this
    // value. It is set before the worker is told, so the start time exists by the time the message
    // is received.
    record.status->started_at.set(std::chrono::steady_clock::now());
    SetTimer(window, kRecordingPanelTimer, kRecordingPanelTimerMs, nullptr);
    record.start_sender.send(RecordingStart{even});  // a worker already gone is no matter
}

// WM_LBUTTONUP (released) or WM_CAPTURECHANGED (the press is abandoned).
void on_button_up(HWND window, RecordingPanelWindow& record, bool released, int32_t x, int32_t y) {
    // Must come before ReleaseCapture, which sends WM_CAPTURECHANGED back into this function at
    // once. The nested call then finds no pill held and returns without doing anything.
    const PanelZone pressed = end_panel_press(record.pointer);
    // The end of a drag, or the nested call. The region needs no work here, as on_mouse_move
    // stored it along the way.
    if (pressed == PanelZone::NoButton) {
        if (released) ReleaseCapture();
        return;
    }
    // Only the bar shows the press.
    const ScreenRect region = record.panel_state->copy_region();
    const PanelLayout layout = layout_of(region);
    const RECT bar = to_win_rect(layout.bar_rect);
    // Needed for an abandoned press too, or the pill would stay dark.
    InvalidateRect(window, &bar, FALSE);
    if (!released) return;
    ReleaseCapture();
    // With the mouse captured the point may lie anywhere, even at negative coordinates; off the
    // held pill, the release does nothing.
    const PanelZone under = panel_hit_zone(layout, x, y);
    switch (panel_release_action(pressed, under, recording_started(record))) {
    case PanelAction::None: break;
    case PanelAction::RequestStop: record.control->request_stop(); break;
    case PanelAction::StartRecording: {
        // Only this thread writes the region, so the copy above is still what it holds.
        const ScreenRect even = even_region(region);
        // start_recording_now places the window but does not store the region, so painting would
        // otherwise still use the odd size.
        record.panel_state->set_region(even);
        start_recording_now(window, record, even);
        break;
    }
    }
}

LRESULT handle_panel_message(HWND window, RecordingPanelWindow& record, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    // Claims the background as erased: painting covers what the window shows, and an erase before
    // it would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: paint(window, record); return 0;
    case WM_TIMER: on_timer(window, record); return 0;
    // Returning 1 ends the handling, so the class's arrow does not replace the cursor just set.
    case WM_SETCURSOR: set_cursor(record); return 1;
    case WM_LBUTTONDOWN: on_button_down(window, record, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)); return 0;
    case WM_MOUSEMOVE: on_mouse_move(window, record); return 0;
    case WM_LBUTTONUP: on_button_up(window, record, true, GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)); return 0;
    case WM_CAPTURECHANGED: on_button_up(window, record, false, 0, 0); return 0;
    case WM_CLOSE: record.control->request_stop(); return 0;  // the window stays until released
    // The window's last message, and so the last moment its handle is good for the timer. The
    // break lets the default procedure finish the destruction.
    case WM_NCDESTROY:
        KillTimer(window, kRecordingPanelTimer);
        remove_hook_of(record);
        break;
    default: break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace

LRESULT CALLBACK handle_mouse_hook_event(int code, WPARAM wparam, LPARAM lparam) {
    // Button presses count, releases and moves do not. A code other than HC_ACTION is passed on
    // untouched.
    if (code == HC_ACTION && (wparam == WM_LBUTTONDOWN || wparam == WM_RBUTTONDOWN || wparam == WM_MBUTTONDOWN)) {
        // An exception must not leave through the system code that calls the hook; a click that
        // fails to be recorded is lost.
        try {
            record_mouse_click(reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam)->pt);
        } catch (...) {
        }
    }
    // Passing the event on lets the click reach the window it was meant for.
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

void set_click_target(std::shared_ptr<LastClick> last_click) { t_click_target = std::move(last_click); }

// Leaves the target empty, after which record_mouse_click ignores clicks.
std::shared_ptr<LastClick> take_click_target() { return std::exchange(t_click_target, nullptr); }

void record_mouse_click(POINT point) {
    // Uses the same steady clock as the recording's start, so the two times can be compared.
    if (t_click_target) t_click_target->store(MouseClick{point.x, point.y, std::chrono::steady_clock::now()});
}

void place_recording_panel(HWND window, const ScreenRect& region) {
    const PanelPlacement now{region, layout_of(region)};
    RecordingPanelWindow* record = window_record<RecordingPanelWindow>(window);
    // Empty on the first placement and after a failed shape; either way the shape is made and the
    // whole window is painted.
    const std::optional<PanelPlacement> before = record ? record->placed : std::nullopt;
    const PanelLayout& layout = now.layout;
    // The shape is in window coordinates: a plain move keeps it.
    bool shaped =
        before && before->layout.frame_rect == layout.frame_rect && before->layout.bar_rect == layout.bar_rect;
    if (!shaped) {
        const Rect& f = layout.frame_rect;
        // The outer rectangle minus the inner one leaves the ring 2 pixels thick.
        UniqueRegion shape(CreateRectRgn(f.x(), f.y(), f.right(), f.bottom()));
        const UniqueRegion inner(shape ? CreateRectRgn(f.x() + kPanelFrameThickness, f.y() + kPanelFrameThickness,
                                                       f.right() - kPanelFrameThickness, f.bottom() - kPanelFrameThickness)
                                       : nullptr);
        // Without the hole the window would cover the recorded area: keep the old shape then.
        if (shape && inner && CombineRgn(shape.get(), shape.get(), inner.get(), RGN_DIFF) != ERROR) {
            const PanelPills pills = panel_pills(layout.bar_rect);
            // The pills are added one by one rather than as one bar, so the gaps between them
            // belong to whatever lies under the window. A bar inside the region puts its pills
            // back into the hole.
            for (const Rect& pill : {pills.main_button, pills.grip, pills.close_button}) {
                const UniqueRegion part =
                    build_window_region(pill.x(), pill.y(), pill.right(), pill.bottom(), kPanelPillDiameter);
                if (part) CombineRgn(shape.get(), shape.get(), part.get(), RGN_OR);  // else left out
            }
            // No redraw of the whole window: what the change uncovers is invalidated below.
            if (SetWindowRgn(window, shape.get(), FALSE)) {
                (void)shape.release();  // the system owns it now
                shaped = true;
            }
        }
    }
    const ScreenRect& w = layout.window_rect;
    // Runs on every placement, also when the shape is unchanged. The panel stays on top and the
    // window being worked in keeps the focus.
    SetWindowPos(window, HWND_TOPMOST, w.x(), w.y(), w.width(), w.height(), SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    if (before && shaped) {
        for (const Rect& part : panel_repaint(*before, now).view()) {
            const RECT r = to_win_rect(part);
            InvalidateRect(window, &r, FALSE);
        }
    } else {
        // Without a known earlier placement, or with a shape that failed, there is nothing to
        // compare with.
        InvalidateRect(window, nullptr, FALSE);
    }
    // A shape that could not be made is tried again, as on the first placement.
    if (record) record->placed = shaped ? std::optional(now) : std::nullopt;
}

void paint_panel_pill(HDC dc, const Rect& rect, COLORREF color, bool pressed) {
    UniqueRegion shape = build_window_region(rect.x(), rect.y(), rect.right(), rect.bottom(), kPanelPillDiameter);
    if (!shape) return;
    const uint32_t base = pill_base_color(color, pressed);
    const uint32_t top = pill_top_color(base), bottom = pill_bottom_color(base);
    const int32_t height = rect.height();

    {
        // Undoes the clip at the end of the block, so the outline below is not cut by it.
        const SavedDc unclipped(dc);
        to_device_units(dc, shape.get());
        // RGN_AND keeps the clip already in force, so the fill stays within the area being
        // painted.
        ExtSelectClipRgn(dc, shape.get(), RGN_AND);  // copies the region
        HBRUSH row_brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
        for (int32_t row = 0; row < height; ++row) {
            SetDCBrushColor(dc, pill_row_color(top, bottom, row, height));
            // One row per fill, cut to the rounded shape by the clip; a pill in the bar takes 24
            // of them.
            const RECT line{rect.x(), rect.y() + row, rect.right(), rect.y() + row + 1};
            FillRect(dc, &line, row_brush);
        }
    }

    // FrameRgn takes logical units: the region is made again rather than moved back.
    shape = build_window_region(rect.x(), rect.y(), rect.right(), rect.bottom(), kPanelPillDiameter);
    const UniqueBrush outline(CreateSolidBrush(kPanelOutlineColor));
    // Drawn after the fill, as the one-pixel outline lies inside the region's edge and would be
    // painted over.
    if (shape && outline) FrameRgn(dc, shape.get(), outline.get(), 1, 1);
}

void paint_panel_icon(HDC dc, int32_t centre_x, int32_t centre_y, const IconAsset& icon) {
    const std::vector<uint8_t> mask = make_icon_mask(icon, kPanelIconSize);
    // An odd size gives a true centre pixel: 23 pixels run from centre - 11 to centre + 11.
    constexpr int32_t kHalf = kPanelIconSize / 2;
    for (int32_t row = 0; row < kPanelIconSize; ++row) {
        for (int32_t column = 0; column < kPanelIconSize; ++column) {
            const uint8_t coverage = mask[size_t(row) * kPanelIconSize + size_t(column)];
            // Skips the slow pixel read where the icon is empty.
            if (coverage == 0) continue;
            const int32_t x = centre_x + column - kHalf, y = centre_y + row - kHalf;
            const COLORREF under = GetPixel(dc, x, y);
            // GetPixel gives CLR_INVALID outside the clip, where there is nothing to blend with.
            if (under == CLR_INVALID) continue;
            SetPixelV(dc, x, y, blend_colors(under, kPanelTextColor, coverage));
        }
    }
}

void paint_panel_grip(HDC dc, const Rect& grip) {
    // Remembers the DC's brush colour and puts it back at the end, unless the call failed and
    // there is no colour to restore.
    const COLORREF old = SetDCBrushColor(dc, kPanelGripDotColor);
    HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
    for (const Rect& dot : grip_dots(grip)) {
        const RECT r = to_win_rect(dot);
        FillRect(dc, &r, brush);
    }
    if (old != CLR_INVALID) SetDCBrushColor(dc, old);
}

RecordingPanelGuard::RecordingPanelGuard(RecordingPanelGuard&& other) noexcept
    : record_(std::move(other.record_)),
      window_(std::move(other.window_)),
      buffered_paint_(std::exchange(other.buffered_paint_, false)) {}

RecordingPanelGuard& RecordingPanelGuard::operator=(RecordingPanelGuard&& other) noexcept {
    // Moving a guard onto itself would otherwise close its own window.
    if (this != &other) {
        release();
        record_ = std::move(other.record_);
        window_ = std::move(other.window_);
        buffered_paint_ = std::exchange(other.buffered_paint_, false);
    }
    return *this;
}

// Ends the recording of clicks while the window stays open; release can still be called
// afterwards.
void RecordingPanelGuard::remove_hook() {
    if (record_) remove_hook_of(*record_);
}

void RecordingPanelGuard::release() {
    // The window must go first: its destruction still delivers messages that use the record, which
    // is freed last.
    window_.reset();
    // Matches one successful BufferedPaintInit; the exchange keeps a second release from undoing
    // it twice.
    if (std::exchange(buffered_paint_, false)) BufferedPaintUnInit();
    if (record_) remove_hook_of(*record_);  // a window that was never created left it here
    record_.reset();
}

std::expected<RecordingPanelGuard, std::string> open_recording_panel(std::unique_ptr<RecordingPanelWindow> record) {
    // Read before the record moves into the guard.
    const ScreenRect region = record->panel_state->copy_region();
    RecordingPanelGuard guard;
    // From here on the guard owns the record, so each failing return below cleans up by itself.
    guard.record_ = std::move(record);
    if (!ensure_window_class({.name = kRecordingPanelClass,
                              .procedure = &record_window_procedure<RecordingPanelWindow, &handle_panel_message>,
                              .cursor = IDC_ARROW})) {
        return std::unexpected(kOpenError);
    }
    // Created hidden and 1 × 1, since the real place comes from place_recording_panel. The styles
    // keep the panel from taking the focus and off the taskbar; the last argument hands the record
    // to the window procedure, while the guard goes on owning it.
    guard.window_.reset(CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kRecordingPanelClass,
                                        kRecordingPanelTitle, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), guard.record_.get()));
    if (!guard.window_) return std::unexpected(kOpenError);
    // A failure is not an error for the caller; it is remembered so that release does not undo an
    // initialisation that never happened.
    guard.buffered_paint_ = SUCCEEDED(BufferedPaintInit());
    SetWindowDisplayAffinity(guard.window(), WDA_EXCLUDEFROMCAPTURE);  // the video never shows the panel
    // Shape and position are set while the window is still hidden, so it does not flash up in the
    // corner first.
    place_recording_panel(guard.window(), region);
    ShowWindow(guard.window(), SW_SHOWNOACTIVATE);
    return guard;
}

}  // namespace zelmot
