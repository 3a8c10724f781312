/*
 * Works out where the recording panel goes and how it looks and reacts, in integer arithmetic and
 * without touching a window. compute_panel_layout turns the region, in desktop coordinates, into a
 * window rectangle plus a frame and a bar in window coordinates; hit testing, cursors, repainting
 * and the pills all start from that layout. A drag goes back to desktop coordinates, because the
 * window moves while it lasts. The mouse state lives in the caller's PanelPointer: press_panel
 * fills it and end_panel_press clears it. Layout and drag sums are made in 64 bits and saturated
 * when they are stored.
 */
#include "record_overlay/recording_panel.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/rounding.h"

namespace zelmot {

namespace {

// The bar's height plus the frame: what a bar above or below the region needs.
constexpr int64_t kBarRoom = kPanelBarHeight + kPanelFrameThickness;

// Pill insets inside the bar.
constexpr int32_t kPillInsetY = 3;
// The main button and the grip's left edge are measured from the bar's left, the insets from its
// right. In a bar 260 wide the pills span 4 to 107, 114 to 226 and 232 to 256.
constexpr int32_t kMainLeft = 4, kMainRight = 107;
constexpr int32_t kGripLeft = 114, kGripRightInset = 34;
constexpr int32_t kCloseLeftInset = 28, kCloseRightInset = 4;

// Ramp of a pill: (c × 187 + 17467) ÷ 255 towards white, (c × 210 + 127) ÷ 255 towards black.
constexpr uint32_t kTopScale = 187, kTopOffset = 17467;
constexpr uint32_t kBottomScale = 210;

uint32_t channel(uint32_t color, int shift) { return (color >> shift) & 0xFF; }

// Nothing is clamped here, so scale and offset must keep the result within 255 or it would spill
// into the next channel. The top ramp just fits: 255 × 187 + 17467 = 65152, and 65152 ÷ 255 gives
// 255.
uint32_t map_channels(uint32_t color, uint32_t scale, uint32_t offset) {
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) out |= ((channel(color, shift) * scale + offset) / 255) << shift;
    return out;
}

// One axis of a resize: the dragged edge follows `to`, kept 16 pixels from the fixed edge and
// inside [desk_lo, desk_hi] unless the fixed edge itself is outside.
void resize_axis(int32_t dir, int64_t to, int64_t size, int64_t desk_lo, int64_t desk_hi, int64_t& lo, int64_t& hi) {
    // The minimum side wins over the desktop edge. With hi = 100 and desk_lo = 0, to = 95 gives
    // 84; with hi = 10 the limit is -6 and lo becomes -6, outside the desktop.
    if (dir < 0) {
        const int64_t limit = hi - kPanelMinRegionSide;
        lo = std::max(std::min(to, limit), std::min(desk_lo, limit));
    } else if (dir > 0) {
        const int64_t least = lo + kPanelMinRegionSide;
        // `to` is where the low edge would have gone, so adding the starting size gives the high
        // edge. The inner max keeps the clamp's bounds in order when the fixed edge is near or
        // past the desktop's end.
        hi = std::clamp(to + size, least, std::max(least, desk_hi));
    }
}

// One axis of a move: the whole region stays inside the desktop (at its start when wider).
int64_t move_axis(int64_t to, int64_t size, int64_t desk_lo, int64_t desk_size) {
    // Must come before the clamp: a larger size would put the upper bound below the lower one,
    // which std::clamp does not allow.
    if (size > desk_size) return desk_lo;
    return std::clamp(to, desk_lo, desk_lo + desk_size - size);
}

// Whether the main and close buttons of a bar whose top-left corner is at (left, top) on the
// desktop lie on one of the screens (each at its centre); true when no screens are given.
bool buttons_on_screen(int64_t left, int64_t top, std::span<const ScreenRect> monitors) {
    if (monitors.empty()) return true;
    // The pills are laid out for a bar at the origin and then offset, so their centres are 55 and
    // 244 pixels from `left`.
    const PanelPills pills = panel_pills({0, 0, kPanelBarWidth, kPanelBarHeight});
    const auto on_screen = [&](const Rect& pill) {
        const int32_t cx = saturate_i32(left + (pill.x() + pill.right()) / 2);
        const int32_t cy = saturate_i32(top + (pill.y() + pill.bottom()) / 2);
        return std::any_of(monitors.begin(), monitors.end(),
                           [&](const ScreenRect& m) { return m.contains({cx, cy}); });
    };
    return on_screen(pills.main_button) && on_screen(pills.close_button);
}

}  // namespace

PanelLayout compute_panel_layout(const ScreenRect& region, const ScreenRect& vs, std::span<const ScreenRect> monitors) {
    const int64_t x = region.x(), y = region.y(), w = region.width(), h = region.height();
    // Near the desktop's right edge the window starts further left so that the whole bar fits. On
    // a desktop from 0 to 1920, a region at x = 1800 gives min(1798, 1660) = 1660.
    const int64_t window_left =
        std::min<int64_t>(x - kPanelFrameThickness, int64_t(vs.x()) + vs.width() - kPanelBarWidth);
    const bool room_above = y - kBarRoom >= vs.y() && buttons_on_screen(window_left, y - kBarRoom, monitors);
    const bool room_below = int64_t(vs.y()) + vs.height() >= y + h + kBarRoom &&
                            buttons_on_screen(window_left, y + h + kPanelFrameThickness, monitors);
    // These values are for the bar above: the window starts 32 pixels over the region and the
    // frame 30 pixels into the window, which puts the ring at y - 2. The height, h + 34, also fits
    // the bar below.
    int64_t window_top = y - kBarRoom, frame_top = kPanelBarHeight, bar_top = 0;
    int64_t window_height = h + kBarRoom + kPanelFrameThickness;
    if (!room_above && room_below) {
        window_top = y - kPanelFrameThickness;
        frame_top = 0;
        bar_top = h + 2 * kPanelFrameThickness;
    } else if (!room_above) {
        // Inside the top edge: the buttons must stay reachable.
        window_top = y - kPanelFrameThickness;
        frame_top = 0;
        bar_top = kPanelFrameThickness;
        // A region lower than 28 pixels would be too short for the bar inside it, so the window
        // grows to 32 pixels.
        window_height = std::max<int64_t>(h + 2 * kPanelFrameThickness, bar_top + kPanelBarHeight);
    }
    // The frame's left edge in the window: 0 unless the bar pushed the window left. In the example
    // of x = 1800 it is 1798 - 1660 = 138.
    const int64_t shift = x - kPanelFrameThickness - window_left;
    const int64_t frame_right = shift + w + 2 * kPanelFrameThickness;

    PanelLayout layout;
    layout.frame_rect = Rect::from_edges(saturate_i32(shift), saturate_i32(frame_top), saturate_i32(frame_right),
                                              saturate_i32(frame_top + h + 2 * kPanelFrameThickness));
    layout.bar_rect =
        Rect::from_edges(0, saturate_i32(bar_top), kPanelBarWidth, saturate_i32(bar_top + kPanelBarHeight));
    // A region narrower than 256 pixels still gets a window as wide as the bar.
    layout.window_rect = {saturate_i32(window_left), saturate_i32(window_top),
                          saturate_i32(std::max<int64_t>(frame_right, kPanelBarWidth)), saturate_i32(window_height)};
    return layout;
}

PanelPills panel_pills(const Rect& bar) {
    const int32_t top = bar.y() + kPillInsetY, bottom = bar.bottom() - kPillInsetY;
    return {
        Rect::from_edges(bar.x() + kMainLeft, top, bar.x() + kMainRight, bottom),
        Rect::from_edges(bar.x() + kGripLeft, top, bar.right() - kGripRightInset, bottom),
        Rect::from_edges(bar.right() - kCloseLeftInset, top, bar.right() - kCloseRightInset, bottom),
    };
}

// The order top, bottom, left, right matters: panel_repaint compares two rings index by index.
std::array<Rect, 4> panel_ring(const Rect& f) {
    constexpr int32_t t = kPanelFrameThickness;
    return {{
        Rect::from_edges(f.x(), f.y(), f.right(), f.y() + t),
        Rect::from_edges(f.x(), f.bottom() - t, f.right(), f.bottom()),
        Rect::from_edges(f.x(), f.y() + t, f.x() + t, f.bottom() - t),
        Rect::from_edges(f.right() - t, f.y() + t, f.right(), f.bottom() - t),
    }};
}

void PanelRects::add(const Rect& rect) {
    // Six places are enough for panel_repaint's worst case, four sides and two bars; a further
    // rectangle would be dropped silently.
    if (rect.empty() || count == items.size()) return;
    items[count++] = rect;
}

PanelRects panel_repaint(const PanelPlacement& before, const PanelPlacement& after) {
    PanelRects out;
    const std::array<Rect, 4> was = panel_ring(before.layout.frame_rect);
    const std::array<Rect, 4> is = panel_ring(after.layout.frame_rect);
    // Dragging the right edge from width 100 to 110 with the bar staying put adds the top, bottom
    // and right sides, then the grip for its new label.
    for (size_t i = 0; i < is.size(); ++i) {
        if (!(is[i] == was[i])) out.add(is[i]);
    }
    const Rect& old_bar = before.layout.bar_rect;
    const Rect& bar = after.layout.bar_rect;
    if (!(bar == old_bar)) {
        out.add(old_bar);  // what shows there now, the ring crossing it, was covered by the bar
        out.add(bar);
    } else if (before.region.width() != after.region.width() || before.region.height() != after.region.height()) {
        out.add(panel_pills(bar).grip);
    }
    return out;
}

PanelRects panel_paint_pieces(const PanelLayout& layout, const Rect& paint) {
    PanelRects out;
    // A bar inside the region crosses the ring's side, so pieces can overlap. The bar comes last,
    // which leaves its pills on top.
    for (const Rect& side : panel_ring(layout.frame_rect)) out.add(intersection(side, paint));
    out.add(intersection(layout.bar_rect, paint));
    return out;
}

PanelZone panel_hit_zone(const PanelLayout& layout, int32_t x, int32_t y) {
    // The whole rectangles count, including the corners that the rounded pills leave out.
    const PanelPills pills = panel_pills(layout.bar_rect);
    if (pills.main_button.contains({x, y})) return PanelZone::MainButton;
    if (pills.close_button.contains({x, y})) return PanelZone::CloseButton;
    return PanelZone::NoButton;
}

std::pair<int32_t, int32_t> panel_edge_directions(const PanelLayout& layout, int32_t x, int32_t y) {
    const Rect& f = layout.frame_rect;
    // There is no test for points beyond the frame: anything left of lo + 2 counts as the low
    // edge. For a frame from 0 to 104, 0 and 1 give -1, 102 and 103 give 1, and what lies between
    // gives 0.
    const auto axis = [](int64_t v, int64_t lo, int64_t hi) {
        if (v < lo + kPanelFrameThickness) return -1;
        if (v >= hi - kPanelFrameThickness) return 1;
        return 0;
    };
    return {axis(x, f.x(), f.right()), axis(y, f.y(), f.bottom())};
}

ScreenRect drag_recording_region(const PanelDrag& drag, int32_t cursor_x, int32_t cursor_y, const ScreenRect& vs) {
    const ScreenRect& s = drag.start_region;
    // Where the starting region's origin would be after the cursor's travel: pressed at 500, now
    // at 530, start at 100 gives 130. Working from the start rather than the last region keeps
    // clamping from adding up over a drag.
    const int64_t a = int64_t(cursor_x) - drag.press_x + s.x();
    const int64_t c = int64_t(cursor_y) - drag.press_y + s.y();
    if (drag.dir_x == 0 && drag.dir_y == 0) {
        return {saturate_i32(move_axis(a, s.width(), vs.x(), vs.width())),
                saturate_i32(move_axis(c, s.height(), vs.y(), vs.height())), s.width(), s.height()};
    }
    int64_t left = s.x(), top = s.y(), right = int64_t(s.x()) + s.width(), bottom = int64_t(s.y()) + s.height();
    const int64_t desk_right = int64_t(vs.x()) + vs.width(), desk_bottom = int64_t(vs.y()) + vs.height();
    // A direction of 0 leaves both edges of its axis as they were at the start.
    resize_axis(drag.dir_x, a, s.width(), vs.x(), desk_right, left, right);
    resize_axis(drag.dir_y, c, s.height(), vs.y(), desk_bottom, top, bottom);
    return {saturate_i32(left), saturate_i32(top), saturate_i32(right - left), saturate_i32(bottom - top)};
}

PanelCursor panel_cursor_at(const PanelLayout& layout, int32_t x, int32_t y) {
    if (panel_hit_zone(layout, x, y) != PanelZone::NoButton) return PanelCursor::Hand;
    const Rect& bar = layout.bar_rect;
    // Beside a bar inside the region the band crosses the frame's side, which a press resizes.
    const bool beside_frame = !bar.contains({x, y}) && layout.frame_rect.contains({x, y});
    if (bar.y() <= y && y < bar.bottom() && !beside_frame) return PanelCursor::SizeAll;
    const auto [h, v] = panel_edge_directions(layout, x, y);
    // Equal signs mean the top-left or bottom-right corner, which share one diagonal.
    if (h != 0 && v != 0) return h == v ? PanelCursor::SizeNWSE : PanelCursor::SizeNESW;
    if (h != 0) return PanelCursor::SizeWE;
    if (v != 0) return PanelCursor::SizeNS;
    return PanelCursor::Arrow;
}

bool press_panel(PanelPointer& pointer, const PanelLayout& layout, const ScreenRect& region, int32_t x, int32_t y) {
    const PanelZone zone = panel_hit_zone(layout, x, y);
    // Returns before the drag is touched, so holding a pill cannot move the region.
    if (zone != PanelZone::NoButton) {
        pointer.pressed = zone;
        return true;
    }
    PanelDrag& drag = pointer.drag;
    drag.active = true;
    drag.start_region = region;
    // Kept in desktop coordinates, the ones drag_recording_region expects of the cursor.
    drag.press_x = saturate_i32(int64_t(layout.window_rect.x()) + x);
    drag.press_y = saturate_i32(int64_t(layout.window_rect.y()) + y);
    // The bar takes precedence over the ring it may cross: a press on it outside the buttons moves
    // the region.
    const auto [h, v] = layout.bar_rect.contains({x, y}) ? std::pair{0, 0} : panel_edge_directions(layout, x, y);
    drag.dir_x = h;
    drag.dir_y = v;
    return false;
}

// Clears both the drag and the pill, so a second call for the same press gives NoButton.
PanelZone end_panel_press(PanelPointer& pointer) {
    pointer.drag = PanelDrag{};
    return std::exchange(pointer.pressed, PanelZone::NoButton);
}

PanelAction panel_release_action(PanelZone pressed, PanelZone released_on, bool started) {
    if (pressed == PanelZone::NoButton || pressed != released_on) return PanelAction::None;
    // The close button asks for a stop before the start as well; the main button does so once
    // recording has started.
    if (pressed == PanelZone::CloseButton || started) return PanelAction::RequestStop;
    return PanelAction::StartRecording;
}

ScreenRect even_region(const ScreenRect& region) {
    // The origin stays, so an odd size loses its last column or row: 101 × 75 becomes 100 × 74.
    return {region.origin(), {region.width() & ~int32_t(1), region.height() & ~int32_t(1)}};
}

uint32_t blend_colors(uint32_t a, uint32_t b, uint32_t t) {
    // Without the cap, 255 - t would wrap around, being unsigned.
    t = std::min<uint32_t>(t, 255);
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        out |= ((channel(a, shift) * (255 - t) + channel(b, shift) * t + 127) / 255) << shift;
    }
    return out;
}

uint32_t pill_base_color(uint32_t color, bool pressed) {
    // A factor of 255 leaves a channel unchanged; pressed, 200 becomes (200 × 190 + 127) ÷ 255 =
    // 149.
    return map_channels(color, pressed ? kPanelPressedFactor : 255, 127);
}
uint32_t pill_top_color(uint32_t base) { return map_channels(base, kTopScale, kTopOffset); }
uint32_t pill_bottom_color(uint32_t base) { return map_channels(base, kBottomScale, 127); }

uint32_t pill_row_color(uint32_t top, uint32_t bottom, int32_t row, int32_t height) {
    // Avoids a division by zero. For a pill of 24 rows, row 0 gives t = 0 and row 23 gives 244, so
    // the last row stops just short of the bottom colour.
    const int64_t h = height < 2 ? 1 : height;
    return blend_colors(top, bottom, uint32_t(std::clamp<int64_t>(int64_t(row) * 255 / h, 0, 255)));
}

std::array<Rect, 6> grip_dots(const Rect& grip) {
    constexpr int32_t kColumns[2] = {6, 11};
    constexpr int32_t kRows[3] = {-5, 0, 5};
    constexpr int32_t kDot = 2;
    // For a grip from y = 3 to 27 the centre is 15 and the dots start at 10, 15 and 20.
    const int32_t centre = (grip.y() + grip.bottom()) / 2;
    std::array<Rect, 6> dots;
    size_t i = 0;
    for (int32_t row : kRows) {
        for (int32_t column : kColumns) {
            const int32_t x = grip.x() + column, y = centre + row;
            dots[i++] = {x, y, kDot, kDot};
        }
    }
    return dots;
}

std::string format_elapsed_label(uint64_t elapsed_seconds, int32_t width, int32_t height) {
    // The widths are minimums: 125 seconds give 02:05 and 6000 seconds give 100:00.
    return fmt::format("{:02}:{:02}  {} × {}", elapsed_seconds / 60, elapsed_seconds % 60, width, height);
}

uint64_t elapsed_whole_seconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
    // A negative difference would turn into a huge unsigned number. Later times are cut to whole
    // seconds, so 1.9 s gives 1.
    if (now <= start) return 0;
    return uint64_t(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
}

}  // namespace zelmot
