// Shaping a window with a region of rounded rectangles without flicker, and the signal that
// tells the region-selection thread the editor window is on screen. Everything here runs on
// the thread that owns the window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/editor_presented.h"
#include "base/channel.h"
#include "base/unique_handles_win.h"

namespace zelmot {

inline constexpr UINT kApplyPendingRegionMessage = WM_APP + 0x47;
inline constexpr UINT kSendPresentationMessage = WM_APP + 0x48;
inline constexpr UINT_PTR kEditorSubclassId = 1;

// Empty when region creation failed.
UniqueRegion build_window_region(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t diameter);

// Once per window before its first region. `presents_through_composition` says whether the
// window presents through a DirectComposition swap chain: only such a window may lose its
// redirection bitmap, a window drawn any other way would show nothing at all.
void prepare_window_for_region(HWND window, bool presents_through_composition);

// True: the region becomes the window's region (at once, or after two composed frames).
// False: the window cannot be shaped; the region is deleted.
bool apply_window_region(HWND window, UniqueRegion region, bool apply_at_once);

// Sends the window's handle on `sender` once the window has been composed on screen. The
// sender is always taken over; on failure it is dropped at once (the receiver sees a close).
bool notify_when_presented(HWND window, Sender<EditorPresented> sender);

LRESULT CALLBACK handle_editor_subclass_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                                                UINT_PTR subclass_id, DWORD_PTR reference_data);

}  // namespace zelmot
