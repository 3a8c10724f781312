// The editor window's geometry apart from the toolkit: where the floating panels go around
// the image, the pieces of the window's shape and their physical pixels, and which shortcut
// a frame's key presses name.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "chrome/window_region.h"
#include "editor/editor_canvas.h"
#include "editor/window/shape_rect.h"
#include "settings/settings.h"

namespace zelmot {

// Within [lo, hi]; when a short window leaves hi below lo, lo wins (never undefined, unlike
// std::clamp handed such bounds).
float clamp_between(float value, float lo, float hi);

// `content` below is the window's content rectangle in GUI points.

// Where the canvas may put the image: 38 left, 32 above, 110 right and 113 below are the
// panels' room.
RectF canvas_available_rect(const RectF& content);

// The floating panels' places around the image C (points).
struct EditorPanelPlacement {
    float top = 0;          // window actions' top (t)
    float output_top = 0;   // output actions' top (m)
    float side = 0;         // both action groups' left edge
    float tools_x = 0;      // the tools panel's top centre, before the user's offset
    float tools_y = 0;
    float status_x = 0, status_y = 0;  // the status pill's top-left corner
};
EditorPanelPlacement place_editor_panels(const RectF& image, const RectF& content);

// The tools panel's top centre moved so that a panel of the size fits inside the content
// rectangle shrunk by 8 on every side (its left and top edges win when it cannot fit).
PointF keep_tools_panel_inside(PointF wanted_top_centre, float width, float height, const RectF& content);

// The image (corner 0) and its eight frame handles (corner 2) for the window's shape.
std::vector<ShapeRect> image_frame_shapes(const RectF& image);
// The move handle above the image (corner 5).
ShapeRect move_handle_shape(const RectF& image);

// Pieces in physical pixels: degenerate or non-finite ones dropped, edges rounded half away
// from zero and saturated, corners made diameters.
std::vector<RoundedRect> scale_shape_rects(std::span<const ShapeRect> pieces, float pixels_per_point);
// Ascending by (left, top, right, bottom, diameter), equal entries in their order, so that
// comparing with the last applied shape does not depend on the toolkit's order.
void sort_window_shape(std::vector<RoundedRect>& shape);

// The editor window's shortcuts, in the order they are tested.
enum class EditorShortcut : uint8_t { SaveAs, Recognize, Copy, QuickSave };
enum class ShortcutKey : uint8_t { S, T, C, Enter };
inline constexpr size_t kShortcutKeyCount = 4;

struct ShortcutRow {
    ShortcutKey key;
    bool ctrl;                   // Ctrl must be in this state
    bool shift;                  // Shift must be held (when false it may be)
    EditorShortcut action;
    bool Settings::*enabled_by;  // null: always on
};

// Unconsumed presses of one frame, by ShortcutKey, with the modifiers held.
struct ShortcutKeys {
    bool ctrl = false;
    bool shift = false;
    bool pressed[kShortcutKeyCount] = {};
};

// The rows that match, in table order. Ctrl is as the row says and Shift held if it names
// it; an extra Shift or Alt does not prevent a match. Each press triggers at most one row,
// so Ctrl+Shift+S is never also Ctrl+S and Enter copies only when Ctrl+C did not. None while
// a widget has the keyboard.
std::vector<ShortcutRow> match_editor_shortcuts(const ShortcutKeys& keys, bool widget_has_keyboard,
                                                const Settings& settings);

}  // namespace zelmot
