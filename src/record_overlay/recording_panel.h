// The recording panel without its window: where the frame and the bar go for a region, which
// pill a point hits, which edges a drag moves, the region a drag gives, the cursor a point
// shows, what a press and a release do, what a move of the region repaints and what a paint
// draws, the pills' colour ramps, the grip's dots and the elapsed label. The window and its
// GDI painters live in recording_panel_win.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "base/geometry.h"

namespace zelmot {

inline constexpr int32_t kPanelBarWidth = 260;
inline constexpr int32_t kPanelBarHeight = 30;
inline constexpr int32_t kPanelFrameThickness = 2;  // the red ring just outside the region
inline constexpr int32_t kPanelPillDiameter = 16;   // corner diameter of every pill
inline constexpr int32_t kPanelMinRegionSide = 16;  // smallest side while resizing
inline constexpr int32_t kPanelIconSize = 23;
inline constexpr uint32_t kPanelPressedFactor = 190;  // of 255: a held pill is darker

// Colours as COLORREF values (0x00BBGGRR).
constexpr uint32_t panel_rgb(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16;
}
inline constexpr uint32_t kPanelFrameColor = panel_rgb(239, 66, 66);
inline constexpr uint32_t kPanelStartColor = panel_rgb(37, 115, 118);  // main button before the start
inline constexpr uint32_t kPanelStopColor = panel_rgb(172, 65, 66);    // main button after the start
inline constexpr uint32_t kPanelGripColor = panel_rgb(38, 52, 69);
inline constexpr uint32_t kPanelCloseColor = panel_rgb(172, 65, 66);
inline constexpr uint32_t kPanelOutlineColor = panel_rgb(128, 149, 172);
inline constexpr uint32_t kPanelGripDotColor = panel_rgb(201, 214, 232);
inline constexpr uint32_t kPanelTextColor = panel_rgb(255, 255, 255);


struct PanelLayout {
    Rect frame_rect;         // in the window: the region grown by the frame on every side
    Rect bar_rect;           // in the window: 260 × 30
    ScreenRect window_rect;  // the window on the desktop
    bool operator==(const PanelLayout&) const = default;
};

// The pill under a point; the grip is no button.
enum class PanelZone { MainButton, CloseButton, NoButton };

// A drag of the frame or the grip in progress.
struct PanelDrag {
    bool active = false;
    ScreenRect start_region;  // the region when the drag began
    int32_t press_x = 0;      // screen point where the button went down
    int32_t press_y = 0;
    int32_t dir_x = 0;  // -1 left edge, +1 right edge follows the mouse
    int32_t dir_y = 0;  // -1 top edge, +1 bottom edge; both 0 move the whole region
};

// In the window, like the bar they lie in.
struct PanelPills {
    Rect main_button;
    Rect grip;
    Rect close_button;
};

// Where the window, the frame and the bar go. The bar sits above the region, below it when
// there is no room above, and just inside the region's top edge when there is room on
// neither side (a full-height region), so that its buttons stay on the desktop. Room means
// room on the virtual desktop and, when the screens' rectangles are given, the bar's buttons
// on a screen: screens of different sizes leave parts of the desktop on none.
PanelLayout compute_panel_layout(const ScreenRect& region, const ScreenRect& virtual_screen,
                                 std::span<const ScreenRect> monitors = {});
PanelPills panel_pills(const Rect& bar);
// The ring's four sides inside the frame: top and bottom across its whole width, left and
// right between them.
std::array<Rect, 4> panel_ring(const Rect& frame);

// Where the window was last placed: the region and its layout.
struct PanelPlacement {
    ScreenRect region;
    PanelLayout layout;
};

// A few rectangles in window coordinates, none of them empty.
struct PanelRects {
    std::array<Rect, 6> items{};
    size_t count = 0;

    void add(const Rect& rect);  // an empty one is left out
    std::span<const Rect> view() const { return {items.data(), count}; }
};

// What must be painted again when the panel goes from `before` to `after`. The window takes
// its pixels along when it moves, so only what moved inside it counts: each side of the ring
// that is not where it was, the bar where it was and where it is when it moved, and the grip
// pill when the size its label shows changed. A plain move of the region repaints nothing.
PanelRects panel_repaint(const PanelPlacement& before, const PanelPlacement& after);

// What a paint of `paint` (window coordinates) draws: each side of the ring and the bar, cut
// to it. The window shows nothing else, so the rest of its rectangle is never filled.
PanelRects panel_paint_pieces(const PanelLayout& layout, const Rect& paint);

PanelZone panel_hit_zone(const PanelLayout& layout, int32_t x, int32_t y);
// (horizontal, vertical), each -1, 0 or +1: which frame edges lie under a window point.
std::pair<int32_t, int32_t> panel_edge_directions(const PanelLayout& layout, int32_t x, int32_t y);
// The region while a drag is under way, with the cursor at a screen point. Resizing keeps
// every side at least 16 pixels and dragged edges inside the desktop; moving keeps the whole
// region inside it.
ScreenRect drag_recording_region(const PanelDrag& drag, int32_t cursor_x, int32_t cursor_y,
                                 const ScreenRect& virtual_screen);

enum class PanelCursor { Arrow, Hand, SizeAll, SizeNWSE, SizeNESW, SizeWE, SizeNS };
PanelCursor panel_cursor_at(const PanelLayout& layout, int32_t x, int32_t y);

// The button held down and the drag under way.
struct PanelPointer {
    PanelDrag drag;
    PanelZone pressed = PanelZone::NoButton;
};

// The left button went down at a window point: a pill becomes pressed (true: the bar must be
// redrawn), anything else starts a drag; either way the window captures the mouse.
bool press_panel(PanelPointer& pointer, const PanelLayout& layout, const ScreenRect& region, int32_t x, int32_t y);
// The button came up or the capture was lost: ends any drag and gives the pill that was held.
PanelZone end_panel_press(PanelPointer& pointer);

enum class PanelAction { None, RequestStop, StartRecording };
// What releasing the held pill over `released_on` does.
PanelAction panel_release_action(PanelZone pressed, PanelZone released_on, bool started);

// The region with the lowest bit of its width and height cleared.
ScreenRect even_region(const ScreenRect& region);

// Per channel (a × (255 − t) + b × t + 127) ÷ 255.
uint32_t blend_colors(uint32_t a, uint32_t b, uint32_t t);
// A pill's colour before its ramp, darkened when pressed.
uint32_t pill_base_color(uint32_t color, bool pressed);
uint32_t pill_top_color(uint32_t base);     // towards white
uint32_t pill_bottom_color(uint32_t base);  // towards black
// The colour of row `row` (0 at the top) of a pill `height` pixels high.
uint32_t pill_row_color(uint32_t top, uint32_t bottom, int32_t row, int32_t height);

// The six 2 × 2 dots of the grip pill.
std::array<Rect, 6> grip_dots(const Rect& grip);

// "MM:SS  W × H"; the minutes grow past two digits.
std::string format_elapsed_label(uint64_t elapsed_seconds, int32_t width, int32_t height);
// Whole seconds from `start` to `now`, 0 when `now` is earlier.
uint64_t elapsed_whole_seconds(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);

}  // namespace zelmot
