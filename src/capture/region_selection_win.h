// The region-selection overlay: a frozen, dimmed copy of the capture area in a topmost
// window on a thread of its own, where the user drags a rectangle or clicks a window.
#pragma once

#include <windows.h>

#include "base/editor_presented.h"
#include "capture/capture_outcome.h"
#include "base/geometry.h"
#include "base/channel.h"
#include "base/repaint.h"
#include "base/shared_flag.h"

namespace zelmot {

inline constexpr wchar_t kSelectionWindowClass[] = L"ZelmotikSelection";

// The thread body (run it on a thread of its own: it has its own message loop). Sends
// exactly one outcome unless the receiver is gone; in screenshot mode the overlay stays
// until `presented_rx` delivers the editor window (at most 2 s after the selection).
// Clears `capture_busy` once the overlay is gone and its pictures are released.
void run_region_selection_thread(Sender<CaptureOutcome> outcome_tx, Receiver<EditorPresented> presented_rx,
                                 RepaintHandle repaint, SharedFlag capture_busy, ScreenRect area, CaptureMode mode);

}  // namespace zelmot
