/*
 * Turns mouse and key input into selection state and into instructions for the window, without
 * painting anything itself. handle_selection_input updates the SelectionModel and returns what the
 * window must do; painting then asks the same model for the selection, magnifier and crosshair, so
 * input and picture agree. Candidate windows are clipped beforehand into the model's area-relative
 * coordinates. Once done is set, no input changes the selection, and SelectionReply passes on a
 * single outcome.
 */
#include "capture/region_selection.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace zelmot {

namespace {

// The magnifier flips once it would come closer than this to the right or bottom edge.
constexpr int32_t kMagnifierEdgeGap = 8;

// Raising high to low keeps std::clamp defined for an empty area: an extent of 0 asks for 0 … -1
// and gets 0.
int32_t clamp_to(int32_t value, int32_t low, int32_t high) { return std::clamp(value, low, std::max(low, high)); }

int32_t magnifier_start(int32_t cursor, int32_t extent) {
    const int32_t c = clamp_to(cursor, 0, extent - 1);
    // With an extent of 1920, a cursor at 1783 just fits (1783 + 24 + 105 + 8 = 1920) and the
    // magnifier starts at 1807; at 1784 it flips to 1784 - 24 - 105 = 1655.
    if (int64_t(c) + kMagnifierOffset + kMagnifierSize + kMagnifierEdgeGap > extent) {
        return std::max(c - kMagnifierOffset - kMagnifierSize, 0);
    }
    return c + kMagnifierOffset;
}

// The rectangle spanned by two corners, whichever order they come in.
Rect span(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    return {std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0)};
}

// The desktop and the taskbars are never offered for click-to-window.
constexpr std::array<std::string_view, 4> kShellClasses = {"Progman", "WorkerW", "Shell_TrayWnd",
                                                           "Shell_SecondaryTrayWnd"};

}  // namespace

std::optional<Rect> window_under_cursor(const SelectionModel& model) {
    for (const Rect& w : model.windows) {
        if (w.contains({model.cursor_x, model.cursor_y})) return w;
    }
    return std::nullopt;
}

std::optional<Rect> current_selection_rect(const SelectionModel& model) {
    // The accepted rectangle has to win: dragging is already false by then, so the window under
    // the cursor would take its place.
    if (model.done) return model.result;
    if (model.dragging) return span(model.drag_x, model.drag_y, model.cursor_x, model.cursor_y);
    return window_under_cursor(model);
}

Rect magnifier_rect(const SelectionModel& model) {
    return {magnifier_start(model.cursor_x, model.width), magnifier_start(model.cursor_y, model.height),
            kMagnifierSize, kMagnifierSize};
}

MagnifierView magnifier_view(const SelectionModel& model) {
    constexpr int32_t half = kMagnifierSourceSize / 2;
    const int32_t cx = clamp_to(model.cursor_x, 0, model.width - 1);
    const int32_t cy = clamp_to(model.cursor_y, 0, model.height - 1);
    // Near an edge the source shrinks instead of shifting: at cx = 0 it covers columns 0 to 10, 11
    // wide rather than 21.
    const int32_t sx = std::max(cx - half, 0), sy = std::max(cy - half, 0);
    const int32_t ex = std::min(cx + half + 1, model.width), ey = std::min(cy + half + 1, model.height);
    MagnifierView view;
    view.source_in_capture = Rect::from_edges(sx, sy, ex, ey);
    const Rect& source = view.source_in_capture;
    const Rect mag = magnifier_rect(model);
    // The lines cross at the centre of the cursor's source pixel.
    view.cross_x = mag.x();
    view.cross_y = mag.y();
    if (source.width() > 0) {
        // Doubled integers add half a source pixel, rounding down. At full width cx - sx is 10,
        // giving 2205 / 42 = 52, the middle of 105; at cx = 0 it is 105 / 22 = 4.
        view.cross_x += ((cx - sx) * 2 * kMagnifierSize + kMagnifierSize) / (2 * source.width());
    }
    if (source.height() > 0) {
        view.cross_y += ((cy - sy) * 2 * kMagnifierSize + kMagnifierSize) / (2 * source.height());
    }
    return view;
}

std::string format_size_label(int32_t width, int32_t height) { return fmt::format(" {} × {} ", width, height); }

Point size_label_origin(const Rect& selection) {
    return {selection.x() + 2, selection.y() < kLabelRoom ? selection.y() + 3 : selection.y() - (kLabelRoom - 1)};
}

SelectionResponse handle_selection_input(SelectionModel& model, SelectionInput input, int32_t x, int32_t y) {
    SelectionResponse response;
    // Escape and the right button cancel, except while waiting for the editor.
    switch (input) {
    case SelectionInput::Escape:
        response.close = !model.done;
        return response;
    case SelectionInput::RightDown:
        model.right_pressed = !model.done;
        return response;
    case SelectionInput::RightUp:
        response.close = model.right_pressed && !model.done;
        model.right_pressed = false;
        return response;
    default:
        break;
    }
    if (model.done) return response;

    const Rect old_magnifier = magnifier_rect(model);
    const int32_t old_x = model.cursor_x, old_y = model.cursor_y;
    // Taken before the cursor and drag fields change, since the repaint choice below compares old
    // with new.
    const std::optional<Rect> old_selection = current_selection_rect(model);
    // A drag past the edge (the mouse is captured) stops at the area's border.
    model.cursor_x = clamp_to(x, 0, model.width);
    // The limit is height, not height - 1 (likewise for width), because a span leaves out its far
    // edge: dragging from 0 to height includes the last row.
    model.cursor_y = clamp_to(y, 0, model.height);

    if (input == SelectionInput::LeftDown) {
        model.dragging = true;
        model.drag_x = model.cursor_x;
        model.drag_y = model.cursor_y;
        response.capture_mouse = true;
    } else if (input == SelectionInput::LeftUp && model.dragging) {
        model.dragging = false;
        response.release_mouse = true;
        Rect rect = span(model.drag_x, model.drag_y, model.cursor_x, model.cursor_y);
        // A span of at most 1 × 1 counts as a click and takes the window under the cursor. A thin
        // drag such as 1 × 40 is neither: it fails the next test, as does a click on no window,
        // and the overlay stays open.
        if (rect.width() <= 1 && rect.height() <= 1) rect = window_under_cursor(model).value_or(Rect{});
        if (rect.width() > 1 && rect.height() > 1) {
            model.done = true;
            model.result = rect;
            // After a drag the screen may already show this rectangle. A click that picks a window
            // differs from the tiny drag in old_selection, so it is painted at once.
            const bool unchanged = old_selection == rect && old_x == model.cursor_x && old_y == model.cursor_y;
            if (!unchanged) {
                response.repaint = SelectionResponse::Repaint::Whole;
                response.paint_now = true;
            }
            return response;
        }
    }

    if (current_selection_rect(model) == old_selection) {
        response.repaint = SelectionResponse::Repaint::Magnifiers;
        response.old_magnifier = old_magnifier;
        response.new_magnifier = magnifier_rect(model);
    } else {
        response.repaint = SelectionResponse::Repaint::Whole;
    }
    return response;
}

std::optional<Rect> candidate_window_rect(const WindowFacts& facts, const ScreenRect& area) {
    if (!facts.visible || facts.minimized || facts.tool_window) return std::nullopt;
    if (std::find(kShellClasses.begin(), kShellClasses.end(), facts.class_name) != kShellClasses.end()) {
        return std::nullopt;
    }
    if (facts.cloaked || !facts.frame_in_screen) return std::nullopt;
    const ScreenRect& frame = *facts.frame_in_screen;
    // 64 bits keep x + width from overflowing. With an area at x = -1920, 1920 wide, a frame at
    // -100, 300 wide, is cut to -100 … 0 and returned as x = 1820, width 100.
    const int64_t left = std::max<int64_t>(frame.x(), area.x());
    const int64_t top = std::max<int64_t>(frame.y(), area.y());
    const int64_t right = std::min<int64_t>(int64_t(frame.x()) + frame.width(), int64_t(area.x()) + area.width());
    const int64_t bottom = std::min<int64_t>(int64_t(frame.y()) + frame.height(), int64_t(area.y()) + area.height());
    if (left >= right || top >= bottom) return std::nullopt;
    return Rect{int32_t(left - area.x()), int32_t(top - area.y()), int32_t(right - left), int32_t(bottom - top)};
}

RgbaBitmap bgrx_to_rgba(const uint8_t* pixels, int32_t width, int32_t height) {
    RgbaBitmap image(width, height);
    const size_t count = size_t(image.width) * size_t(image.height);
    uint8_t* out = image.pixels.data();
    for (size_t i = 0; i < count; ++i, pixels += 4, out += 4) {
        out[0] = pixels[2];
        out[1] = pixels[1];
        out[2] = pixels[0];
        out[3] = 255;
    }
    return image;
}

void SelectionReply::send(CaptureOutcome outcome) {
    // Set before sending, so a send that throws is not followed by a second one from finish.
    sent_ = true;
    sender_.send(std::move(outcome));  // a receiver that is gone is no one's concern here
    sender_.reset();
    repaint_.repaint();
}

void SelectionReply::send_selected(CaptureSelected selected) {
    if (!sent_) send(std::move(selected));
}

void SelectionReply::finish(CaptureOutcome fallback) {
    // select_region returns Cancelled even after a selection went out; sent_ is what holds that
    // back.
    if (!sent_) send(std::move(fallback));
}

}  // namespace zelmot
