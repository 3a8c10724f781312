#include "chrome/window_region_win.h"

#include <commctrl.h>
#include <dwmapi.h>

#include <optional>
#include <utility>

#include "chrome/window_region.h"
#include "base/dwm_api_win.h"

namespace zelmot {

namespace {

void delete_gdi_region(RegionHandle region) { DeleteObject(static_cast<HRGN>(region)); }

OwnedRegion own(UniqueRegion region) { return OwnedRegion(region.release(), &delete_gdi_region); }

// Per thread: a message posted for a window finds the data of the window's own thread.
thread_local WindowSlot<PendingRegion> t_pending_region;
thread_local WindowSlot<Sender<EditorPresented>> t_pending_presentation;

bool install_subclass(HWND window) {
    return SetWindowSubclass(window, &handle_editor_subclass_message, kEditorSubclassId, 0) != FALSE;
}

void apply_pending_region(HWND window) {
    std::optional<PendingRegion> pending = t_pending_region.take_for(window);
    if (!pending) return;
    if (!pending->apply_at_once) {
        // Two composed frames: the window's new content is on screen before it is revealed.
        DwmFlush();
        DwmFlush();
    }
    if (SetWindowRgn(window, static_cast<HRGN>(pending->region.get()), FALSE)) pending->region.release();
}

void send_presentation(HWND window) {
    std::optional<Sender<EditorPresented>> sender = t_pending_presentation.take_for(window);
    if (!sender) return;
    DwmFlush();
    sender->send(EditorPresented{window});
}

}  // namespace

UniqueRegion build_window_region(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t diameter) {
    const RoundedShape shape = rounded_shape({left, top, right, bottom, diameter});
    const Rect& band = shape.band;
    UniqueRegion region(CreateRectRgn(band.x(), band.y(), band.right(), band.bottom()));
    if (!region) return region;
    for (const Rect& row : shape.rows) {
        const UniqueRegion part(CreateRectRgn(row.x(), row.y(), row.right(), row.bottom()));
        if (part) CombineRgn(region.get(), region.get(), part.get(), RGN_OR);  // else the row is skipped
    }
    return region;
}

void prepare_window_for_region(HWND window, bool presents_through_composition) {
    if (presents_through_composition) {
        const LONG_PTR style = GetWindowLongPtrW(window, GWL_EXSTYLE);
        SetWindowLongPtrW(window, GWL_EXSTYLE, style | WS_EX_NOREDIRECTIONBITMAP);
    }
    const DWORD corners = kDwmCornerDoNotRound;
    DwmSetWindowAttribute(window, kDwmWindowCornerPreference, &corners, sizeof(corners));
}

bool apply_window_region(HWND window, UniqueRegion region, bool apply_at_once) {
    // Cut away at once what the new region no longer covers; adding waits for new content.
    if (UniqueRegion cut(CreateRectRgn(0, 0, 0, 0)); cut) {
        if (GetWindowRgn(window, cut.get()) != ERROR && CombineRgn(cut.get(), cut.get(), region.get(), RGN_AND) != ERROR &&
            SetWindowRgn(window, cut.get(), FALSE)) {
            (void)cut.release();  // the window's now
        }
    }
    if (!install_subclass(window)) return false;
    if (t_pending_region.store(window, PendingRegion{own(std::move(region)), apply_at_once})) return true;
    if (!PostMessageW(window, kApplyPendingRegionMessage, 0, 0)) {
        t_pending_region.take();  // the region is deleted with it
        return false;
    }
    return true;
}

bool notify_when_presented(HWND window, Sender<EditorPresented> sender) {
    if (!install_subclass(window)) return false;
    t_pending_presentation.store(window, std::move(sender));
    if (!PostMessageW(window, kSendPresentationMessage, 0, 0)) {
        t_pending_presentation.take();
        return false;
    }
    return true;
}

LRESULT CALLBACK handle_editor_subclass_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                UINT_PTR, DWORD_PTR) {
    try {
        switch (message) {
        case kApplyPendingRegionMessage:
            apply_pending_region(window);
            return 0;
        case kSendPresentationMessage:
            send_presentation(window);
            return 0;
        case WM_NCDESTROY:
            // Nothing meant for this window outlives it: the receiver sees the channel close.
            t_pending_presentation.take_for(window);
            t_pending_region.take_for(window);
            RemoveWindowSubclass(window, &handle_editor_subclass_message, kEditorSubclassId);
            break;
        default:
            break;
        }
    } catch (...) {
        // Nothing may escape into the system's dispatch.
    }
    return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace zelmot
