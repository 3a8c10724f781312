/*
 * Computes the editor window's geometry as pure functions over content and image rectangles in
 * points, and picks the shortcuts a frame triggers. Image and content rectangles feed the panel
 * placement, where the output actions depend on the window actions and the tools panel may depend
 * on the output actions. The frame and move-handle pieces are also built in points;
 * scale_shape_rects turns them into pixels, and sort_window_shape then gives them a fixed order.
 * Shortcut matching is separate and walks one constant table. Nothing here keeps state between
 * calls.
 */
#include "editor/window/editor_layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <tuple>

#include "base/rounding.h"

namespace zelmot {

namespace {

// The canvas's margins for the panels around it.
constexpr float kCanvasLeft = 38, kCanvasTop = 32, kCanvasRight = 110, kCanvasBottom = 113;

// Panel placement (points).
constexpr float kTopMargin = 4;
constexpr float kActionsLowest = 225;      // window actions keep this far above the bottom
constexpr float kOutputAbove = 128;        // output actions end this far above the image's bottom
constexpr float kOutputBelowActions = 86;  // and start at least this far below the window actions
constexpr float kOutputLowest = 130;
constexpr float kSideGap = 28, kSideLowest = 50;
constexpr float kToolsBelowImage = 20;
constexpr float kNarrowImage = 720;           // below this the tools panel goes under the output actions
constexpr float kToolsBelowOutput = 132;
constexpr float kToolsLowest = 68;
constexpr float kToolsInset = 8;
constexpr float kStatusAbove = 26, kStatusTopmost = 6;

constexpr float kHandleSide = 8;
constexpr float kHandleCorner = 2;
constexpr float kMoveHalfWidth = 55, kMoveTop = 32, kMoveBottom = 6, kMoveCorner = 5;

// Order matters: a row without Shift also accepts a held Shift, so the Ctrl+Shift+S row must come
// before the Ctrl+S row. Swapped, Ctrl+Shift+S would quick-save whenever that setting is on.
constexpr std::array<ShortcutRow, 5> kEditorShortcuts = {{
    {ShortcutKey::S, true, true, EditorShortcut::SaveAs, nullptr},
    {ShortcutKey::T, true, true, EditorShortcut::Recognize, nullptr},
    {ShortcutKey::C, true, false, EditorShortcut::Copy, &Settings::editor_ctrl_c_copy_enabled},
    {ShortcutKey::Enter, false, false, EditorShortcut::Copy, nullptr},
    {ShortcutKey::S, true, false, EditorShortcut::QuickSave, &Settings::editor_ctrl_s_save_enabled},
}};

bool finite(float v) { return std::isfinite(v); }

}  // namespace

// The upper bound is applied first and the lower one last, which is what makes lo win:
// clamp_between(50, 4, -25) is max(4, -25) = 4.
float clamp_between(float value, float lo, float hi) { return std::max(lo, std::min(value, hi)); }

RectF canvas_available_rect(const RectF& s) {
    return RectF::from_edges(s.x() + kCanvasLeft, s.y() + kCanvasTop, s.right() - kCanvasRight, s.bottom() - kCanvasBottom);
}

EditorPanelPlacement place_editor_panels(const RectF& c, const RectF& s) {
    EditorPanelPlacement p;
    const float lo = s.y() + kTopMargin;
    p.top = clamp_between(c.y(), lo, s.bottom() - kActionsLowest);
    // Needs p.top. The window's limit is applied last and beats the gap below the window actions:
    // in a content rectangle from 0 to 200, p.top is 4 and this is at most 70, although the gap
    // alone asks for 90.
    p.output_top = std::min(std::max(c.bottom() - kOutputAbove, p.top + kOutputBelowActions), s.bottom() - kOutputLowest);
    p.side = std::min(c.right() + kSideGap, s.right() - kSideLowest);
    // Needs p.output_top. With an image bottom at 200 and output_top at 186, a wide image gives
    // 220, while a narrow one gives max(220, 318) = 318, so the centred panel stays clear of the
    // output actions.
    const float below = c.width() < kNarrowImage ? std::max(c.bottom() + kToolsBelowImage, p.output_top + kToolsBelowOutput)
                                                 : c.bottom() + kToolsBelowImage;
    p.tools_x = (c.x() + c.right()) / 2;
    p.tools_y = clamp_between(below, lo, s.bottom() - kToolsLowest);
    p.status_x = c.x();
    p.status_y = std::max(c.y() - kStatusAbove, kStatusTopmost);
    return p;
}

// The wanted x is a centre, so half the width counts on both sides; y is a top edge, so the height
// counts only against the bottom. A panel 300 wide in content from 0 to 1000 keeps its centre
// within 158 to 842.
PointF keep_tools_panel_inside(PointF wanted, float width, float height, const RectF& s) {
    const float half = width / 2;
    return {clamp_between(wanted.x, s.x() + kToolsInset + half, s.right() - kToolsInset - half),
            clamp_between(wanted.y, s.y() + kToolsInset, s.bottom() - kToolsInset - height)};
}

std::vector<ShapeRect> image_frame_shapes(const RectF& c) {
    std::vector<ShapeRect> shapes;
    shapes.push_back({c.x(), c.y(), c.right(), c.bottom(), 0});
    const float cx = (c.x() + c.right()) / 2, cy = (c.y() + c.bottom()) / 2;
    // An image smaller than a handle shrinks the handles with it: at 6 by 40 points they are 6
    // wide, so half is 3.
    const float half = std::min({c.width(), c.height(), kHandleSide}) / 2;
    for (int i = -1; i <= 1; ++i) {
        for (int j = -1; j <= 1; ++j) {
            if (i == 0 && j == 0) continue;
            // i and j pick the left, middle or right and the top, middle or bottom of the image.
            // Each handle is centred on the border, so part of it reaches outside the image
            // rectangle.
            const float x = cx + float(i) * c.width() / 2, y = cy + float(j) * c.height() / 2;
            shapes.push_back({x - half, y - half, x + half, y + half, kHandleCorner});
        }
    }
    return shapes;
}

ShapeRect move_handle_shape(const RectF& c) {
    const float cx = (c.x() + c.right()) / 2;
    return {cx - kMoveHalfWidth, c.y() - kMoveTop, cx + kMoveHalfWidth, c.y() - kMoveBottom, kMoveCorner};
}

std::vector<RoundedRect> scale_shape_rects(std::span<const ShapeRect> pieces, float p) {
    std::vector<RoundedRect> out;
    out.reserve(pieces.size());
    for (const ShapeRect& r : pieces) {
        if (!finite(r.left) || !finite(r.top) || !finite(r.right) || !finite(r.bottom)) continue;
        // Tested in points before scaling, so an empty or inverted piece is dropped whatever the
        // scale.
        if (!(r.left < r.right) || !(r.top < r.bottom)) continue;
        const int32_t corner = round_to_i32(r.corner * p);
        // The limit is checked before doubling because signed overflow is undefined. The corner is
        // rounded first, so the diameter is even unless saturated at the maximum: corner 5 at
        // scale 1.5 is 7.5, rounded to 8, giving 16.
        const int32_t diameter = corner > std::numeric_limits<int32_t>::max() / 2   ? std::numeric_limits<int32_t>::max()
                                 : corner < std::numeric_limits<int32_t>::min() / 2 ? std::numeric_limits<int32_t>::min()
                                                                                    : corner * 2;
        out.push_back({round_to_i32(r.left * p), round_to_i32(r.top * p), round_to_i32(r.right * p),
                       round_to_i32(r.bottom * p), diameter});
    }
    return out;
}

void sort_window_shape(std::vector<RoundedRect>& shape) {
    std::stable_sort(shape.begin(), shape.end(), [](const RoundedRect& a, const RoundedRect& b) {
        return std::tie(a.left, a.top, a.right, a.bottom, a.diameter) <
               std::tie(b.left, b.top, b.right, b.bottom, b.diameter);
    });
}

std::vector<ShortcutRow> match_editor_shortcuts(const ShortcutKeys& keys, bool widget_has_keyboard,
                                                const Settings& settings) {
    std::vector<ShortcutRow> matched;
    if (widget_has_keyboard) return matched;
    bool consumed[kShortcutKeyCount] = {};
    for (const ShortcutRow& row : kEditorShortcuts) {
        const size_t key = size_t(row.key);
        if (!keys.pressed[key] || consumed[key]) continue;
        if (keys.ctrl != row.ctrl || (row.shift && !keys.shift)) continue;
        // A row switched off by its setting is skipped before the press is consumed, so it leaves
        // the key free for later rows.
        if (row.enabled_by && !(settings.*row.enabled_by)) continue;
        const bool action_done = std::any_of(matched.begin(), matched.end(),
                                             [&](const ShortcutRow& m) { return m.action == row.action; });
        if (action_done) continue;
        // Consumption is per key, not per frame: S and T pressed together with Ctrl+Shift give
        // both SaveAs and Recognize, while the later Ctrl+S row finds S already taken.
        consumed[key] = true;
        matched.push_back(row);
    }
    return matched;
}

}  // namespace zelmot
