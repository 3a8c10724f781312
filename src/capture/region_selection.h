// The region-selection overlay's logic without the window: what the mouse and keys do to
// the selection, where the magnifier and the size label go, which windows are offered for
// click-to-window, and the one outcome the selection thread sends. The Win32 overlay
// (region_selection_win) paints and forwards input to it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "capture/capture_outcome.h"
#include "base/channel.h"
#include "base/geometry.h"
#include "base/repaint.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

inline constexpr int32_t kMagnifierSize = 105;       // on screen, pixels
inline constexpr int32_t kMagnifierSourceSize = 21;  // source pixels shown at most
inline constexpr int32_t kMagnifierOffset = 24;      // right of and below the cursor
inline constexpr int32_t kLabelRoom = 23;            // room above the selection for the label

// What the overlay knows besides its pictures. Coordinates are relative to the capture area
// (the overlay window's client area), not the desktop.
struct SelectionModel {
    int32_t width = 0;  // the capture area's size
    int32_t height = 0;
    std::vector<Rect> windows;  // click-to-window candidates, topmost first
    int32_t cursor_x = 0;
    int32_t cursor_y = 0;
    bool dragging = false;  // the left button went down on the overlay and is still down
    int32_t drag_x = 0;     // where the drag began
    int32_t drag_y = 0;
    bool right_pressed = false;  // the right button went down on the overlay
    bool done = false;           // a selection has been accepted
    Rect result;  // the accepted selection
};

// The first candidate containing the cursor (left and top edges inclusive).
std::optional<Rect> window_under_cursor(const SelectionModel& model);
// The accepted selection, else the dragged rectangle, else the window under the cursor.
std::optional<Rect> current_selection_rect(const SelectionModel& model);
// The magnifier in the capture area, flipped to the cursor's other side near the right or
// bottom edge.
Rect magnifier_rect(const SelectionModel& model);

// The source pixels the magnifier enlarges, and where its crosshair lines run.
struct MagnifierView {
    Rect source_in_capture;  // at most 21 x 21 around the cursor, clipped to the area
    int32_t cross_x = 0;  // x of the vertical line
    int32_t cross_y = 0;  // y of the horizontal line
};
MagnifierView magnifier_view(const SelectionModel& model);

// " {width} × {height} ".
std::string format_size_label(int32_t width, int32_t height);
// Where the label's text starts: just above the selection, or just inside its top edge when
// there is no room above (both in the capture area).
Point size_label_origin(const Rect& selection_in_capture);

enum class SelectionInput { MouseMove, LeftDown, LeftUp, Escape, RightDown, RightUp };

// What the window has to do after an input.
struct SelectionResponse {
    enum class Repaint { Nothing, Magnifiers, Whole };
    Repaint repaint = Repaint::Nothing;
    Rect old_magnifier;  // with Magnifiers: both rectangles (in the capture area) are invalidated
    Rect new_magnifier;
    bool capture_mouse = false;
    bool release_mouse = false;
    bool paint_now = false;  // update the window at once (a selection was accepted)
    bool close = false;      // the selection is cancelled
    bool operator==(const SelectionResponse&) const = default;
};

// x and y are the mouse position as the message carries it (signed); they are clamped to
// 0 … width and 0 … height. Keys and the right button ignore them. A button's release acts
// only after its press on the overlay: the chord that opened the overlay is still held when
// it appears, and letting go of it neither cancels nor selects.
SelectionResponse handle_selection_input(SelectionModel& model, SelectionInput input, int32_t x = 0,
                                         int32_t y = 0);

// One top-level window as the enumeration sees it.
struct WindowFacts {
    bool visible = false;
    bool minimized = false;
    bool tool_window = false;  // WS_EX_TOOLWINDOW
    std::string class_name;
    bool cloaked = false;
    std::optional<ScreenRect> frame_in_screen;  // none when it cannot be read
};
// The window's rectangle relative to the area, when it is offered for click-to-window.
std::optional<Rect> candidate_window_rect(const WindowFacts& facts, const ScreenRect& area);

// The frozen picture (blue, green, red, reserved) as opaque RGBA.
RgbaBitmap bgrx_to_rgba(const uint8_t* pixels, int32_t width, int32_t height);

// The selection thread's one outcome: whatever path the thread takes, at most one message
// is sent, each followed by a repaint request so the main thread picks it up at once.
class SelectionReply {
public:
    SelectionReply(Sender<CaptureOutcome> sender, RepaintHandle repaint)
        : sender_(std::move(sender)), repaint_(std::move(repaint)) {}

    // The selected region with its picture (send_selection_result).
    void send_selected(CaptureSelected selected);
    // Sends `fallback` unless an outcome went out already.
    void finish(CaptureOutcome fallback);
    bool sent() const { return sent_; }

private:
    void send(CaptureOutcome outcome);

    Sender<CaptureOutcome> sender_;
    RepaintHandle repaint_;
    bool sent_ = false;
};

}  // namespace zelmot
