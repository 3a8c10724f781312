// The recording panel's geometry, hit zones, drags, press model, colours and label.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <vector>

#include "record_overlay/recording_panel.h"

namespace zelmot {
namespace {

// Checks the recording panel's calculations without opening a window: layout, hit testing, drags,
// presses, colours and label text. The layout worked out from a region feeds the pills, zones,
// edges and cursors; a press on it fills a pointer record, whose drag then yields the new region.
// Two rectangle forms meet here: ScreenRect holds x, y, width and height, while PanelRect holds
// left, top, right and bottom within the window, the last two exclusive. The tests share this 1280
// × 800 desktop but no changing state, so they can run in any order.
constexpr ScreenRect kDesk{0, 0, 1280, 800};

// The panel's own rectangles read best by their edges, as the window's pixels lie.
constexpr Rect edges(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return Rect::from_edges(left, top, right, bottom);
}

TEST(PanelLayout, FrameAndBarForEachPlacement) {
    struct Case {
        const char* name;
        ScreenRect region;
        PanelLayout layout;
    };
    const Case cases[] = {
        {"bar above", {100, 100, 300, 200}, {edges(0, 30, 304, 234), edges(0, 0, 260, 30), {98, 68, 304, 234}}},
        {"exactly room above", {100, 32, 300, 200}, {edges(0, 30, 304, 234), edges(0, 0, 260, 30), {98, 0, 304, 234}}},
        {"bar below, 20 px from the top", {100, 20, 300, 200}, {edges(0, 0, 304, 204), edges(0, 204, 260, 234), {98, 18, 304, 234}}},
        {"exactly room below", {100, 31, 300, 737}, {edges(0, 0, 304, 741), edges(0, 741, 260, 771), {98, 29, 304, 771}}},
        // Room on neither side: just inside the top edge, so the buttons stay on the desktop.
        {"full screen", {0, 0, 1280, 800}, {edges(0, 0, 1284, 804), edges(0, 2, 260, 32), {-2, -2, 1284, 804}}},
        {"nearly full height", {300, 10, 400, 770}, {edges(0, 0, 404, 774), edges(0, 2, 260, 32), {298, 8, 404, 774}}},
        // Less than 258 px from the right edge: the bar ends at the edge, the frame keeps its place.
        {"near the right edge", {1100, 300, 100, 100}, {edges(78, 30, 182, 134), edges(0, 0, 260, 30), {1020, 268, 260, 134}}},
        {"narrow region", {100, 100, 50, 50}, {edges(0, 30, 54, 84), edges(0, 0, 260, 30), {98, 68, 260, 84}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compute_panel_layout(c.region, kDesk), c.layout) << c.name;
    }
}

// Screens of different sizes leave corners of the virtual desktop on no screen: a bar placed
// there could never be pressed, so it goes where its buttons are on a screen.
TEST(PanelLayout, TheBarsButtonsStayOnAScreen) {
    const ScreenRect laptop{0, 0, 1920, 1080};
    const ScreenRect taller_right_raised{1920, -360, 2560, 1440};  // bottoms aligned
    const ScreenRect taller_right{1920, 0, 2560, 1440};           // tops aligned
    const ScreenRect above_laptop{0, -1080, 1920, 1080};
    struct Case {
        const char* name;
        std::vector<ScreenRect> monitors;
        ScreenRect region;
        PanelLayout layout;
    };
    const Case cases[] = {
        {"whole laptop screen, the desktop reaching higher beside it", {laptop, taller_right_raised},
         laptop, {edges(0, 0, 1924, 1084), edges(0, 2, 260, 32), {-2, -2, 1924, 1084}}},
        {"near the laptop's top: below", {laptop, taller_right_raised},
         {200, 10, 400, 300}, {edges(0, 0, 404, 304), edges(0, 304, 260, 334), {198, 8, 404, 334}}},
        {"near the laptop's bottom, the desktop reaching lower beside it: inside", {laptop, taller_right},
         {100, 0, 300, 1070}, {edges(0, 0, 304, 1074), edges(0, 2, 260, 32), {98, -2, 304, 1074}}},
        {"a screen right above: the bar goes onto it", {laptop, above_laptop},
         {100, 0, 300, 200}, {edges(0, 30, 304, 234), edges(0, 0, 260, 30), {98, -32, 304, 234}}},
        {"two screens side by side: the bar across their border", {laptop, taller_right},
         {1800, 100, 300, 200}, {edges(0, 30, 304, 234), edges(0, 0, 260, 30), {1798, 68, 304, 234}}},
    };
    for (const Case& c : cases) {
        ScreenRect desk = c.monitors[0];
        for (const ScreenRect& m : c.monitors) {
            desk = ScreenRect::from_edges(std::min(desk.x(), m.x()), std::min(desk.y(), m.y()),
                                          std::max(desk.right(), m.right()), std::max(desk.bottom(), m.bottom()));
        }
        EXPECT_EQ(compute_panel_layout(c.region, desk, c.monitors), c.layout) << c.name;
    }
}

TEST(PanelLayout, PillsOfTheBar) {
    const PanelPills pills = panel_pills(edges(0, 204, 260, 234));
    EXPECT_EQ(pills.main_button, edges(4, 207, 107, 231));
    EXPECT_EQ(pills.grip, edges(114, 207, 226, 231));
    EXPECT_EQ(pills.close_button, edges(232, 207, 256, 231));
}

void PrintTo(const Rect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << ")-(" << r.right() << "," << r.bottom() << ")";
}

std::vector<Rect> rects_of(const PanelRects& rects) { return {rects.view().begin(), rects.view().end()}; }

PanelPlacement placed_at(const ScreenRect& region) { return {region, compute_panel_layout(region, kDesk)}; }

// What a pixel of the window shows, in window coordinates: a pill (the grip with the size
// its label gives), the ring, or nothing, outside the window's shape.
int64_t shown_at(const PanelPlacement& p, int32_t x, int32_t y) {
    const auto in = [&](const Rect& r) { return r.contains({x, y}); };
    const PanelPills pills = panel_pills(p.layout.bar_rect);
    if (in(pills.main_button)) return 1;
    if (in(pills.close_button)) return 2;
    if (in(pills.grip)) return 3 + int64_t(p.region.width()) * 100000 + p.region.height();
    for (const Rect& side : panel_ring(p.layout.frame_rect)) {
        if (in(side)) return 0;
    }
    return -1;
}

// The window after a change: it took its pixels along, in window coordinates, and the
// invalidated parts were painted afresh. Every pixel inside the new shape must show what a
// paint of the whole window would.
void expect_no_stale_pixels(const PanelPlacement& before, const PanelPlacement& after, const PanelRects& repaint,
                            const char* name) {
    const ScreenRect& w = after.layout.window_rect;
    for (int32_t y = 0; y < w.height(); ++y) {
        for (int32_t x = 0; x < w.width(); ++x) {
            const int64_t want = shown_at(after, x, y);
            if (want < 0) continue;
            const bool painted = std::any_of(repaint.view().begin(), repaint.view().end(),
                                             [&](const Rect& r) { return r.contains({x, y}); });
            if (!painted && shown_at(before, x, y) != want) {
                ADD_FAILURE() << name << ": stale pixel at " << x << "," << y;
                return;
            }
        }
    }
}

TEST(PanelRepaint, OnlyWhatMovedInsideTheWindow) {
    const ScreenRect start{100, 100, 300, 200};  // frame (0, 30)-(304, 234), bar (0, 0)-(260, 30)
    const Rect grip = edges(114, 3, 226, 27);
    struct Case {
        const char* name;
        ScreenRect before, after;
        std::vector<Rect> repaint;
    };
    const Case cases[] = {
        {"nothing changed", start, start, {}},
        {"moved: the window takes its pixels along", start, {140, 125, 300, 200}, {}},
        {"right edge out", start, {100, 100, 310, 200},
         {edges(0, 30, 314, 32), edges(0, 232, 314, 234), edges(312, 32, 314, 232), grip}},
        {"top edge up: the top side stays at the window's top", start, {100, 90, 300, 210},
         {edges(0, 242, 304, 244), edges(0, 32, 2, 242), edges(302, 32, 304, 242), grip}},
        {"the size made even", {300, 250, 101, 57}, {300, 250, 100, 56},
         {edges(0, 30, 104, 32), edges(0, 88, 104, 90), edges(0, 32, 2, 88), edges(102, 32, 104, 88),
          grip}},
        // Below the region the bar follows the bottom edge: where it was shows the ring now.
        {"bottom edge down, bar below", {100, 20, 300, 200}, {100, 20, 300, 210},
         {edges(0, 212, 304, 214), edges(0, 2, 2, 212), edges(302, 2, 304, 212), edges(0, 204, 260, 234),
          edges(0, 214, 260, 244)}},
        {"moved up until the bar goes below", {100, 40, 300, 200}, {100, 20, 300, 200},
         {edges(0, 0, 304, 2), edges(0, 202, 304, 204), edges(0, 2, 2, 202), edges(302, 2, 304, 202),
          edges(0, 0, 260, 30), edges(0, 204, 260, 234)}},
        {"moved right until the window is pulled left", {1000, 300, 100, 100}, {1030, 300, 100, 100},
         {edges(8, 30, 112, 32), edges(8, 132, 112, 134), edges(8, 32, 10, 132), edges(110, 32, 112, 132)}},
        {"full screen to inside the top edge", {0, 40, 1280, 760}, {0, 0, 1280, 800},
         {edges(0, 0, 1284, 2), edges(0, 802, 1284, 804), edges(0, 2, 2, 802), edges(1282, 2, 1284, 802),
          edges(0, 0, 260, 30), edges(0, 2, 260, 32)}},
    };
    for (const Case& c : cases) {
        const PanelPlacement before = placed_at(c.before), after = placed_at(c.after);
        const PanelRects repaint = panel_repaint(before, after);
        EXPECT_EQ(rects_of(repaint), c.repaint) << c.name;
        expect_no_stale_pixels(before, after, repaint, c.name);
    }
}

TEST(PanelPaint, PiecesAreTheRingAndTheBarCutToThePaint) {
    const PanelLayout above = compute_panel_layout({100, 100, 300, 200}, kDesk);  // frame (0, 30)-(304, 234)
    const PanelLayout inside = compute_panel_layout({0, 0, 1280, 800}, kDesk);    // bar (0, 2)-(260, 32)
    struct Case {
        const char* name;
        const PanelLayout& layout;
        Rect paint;
        std::vector<Rect> pieces;
    };
    const Case cases[] = {
        {"the whole window", above, edges(0, 0, 304, 234),
         {edges(0, 30, 304, 32), edges(0, 232, 304, 234), edges(0, 32, 2, 232), edges(302, 32, 304, 232),
          edges(0, 0, 260, 30)}},
        {"the grip", above, edges(114, 3, 226, 27), {edges(114, 3, 226, 27)}},
        {"one side", above, edges(302, 32, 304, 232), {edges(302, 32, 304, 232)}},
        {"inside the region", above, edges(2, 32, 302, 232), {}},
        {"nothing", above, edges(50, 50, 50, 90), {}},
        {"a side crossing the bar", inside, edges(0, 0, 10, 40),
         {edges(0, 0, 10, 2), edges(0, 2, 2, 40), edges(0, 2, 10, 32)}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rects_of(panel_paint_pieces(c.layout, c.paint)), c.pieces) << c.name;
    }
}

TEST(PanelHitZone, EdgesOfThePills) {
    const PanelLayout layout = compute_panel_layout({100, 100, 300, 200}, kDesk);  // bar at (0, 0)
    struct Case {
        int32_t x, y;
        PanelZone zone;
    };
    // The left and top edges belong to a pill, the right and bottom ones do not: the main button
    // covers x 4 to 106 and y 3 to 26, so (106, 26) hits it while 107 and 27 miss.
    const Case cases[] = {
        {4, 3, PanelZone::MainButton},    {3, 3, PanelZone::NoButton},    {106, 26, PanelZone::MainButton},
        {107, 10, PanelZone::NoButton},   {4, 2, PanelZone::NoButton},    {4, 27, PanelZone::NoButton},
        {232, 3, PanelZone::CloseButton}, {231, 10, PanelZone::NoButton}, {255, 26, PanelZone::CloseButton},
        {256, 10, PanelZone::NoButton},   {150, 15, PanelZone::NoButton},  // the grip is no button
        {50, 100, PanelZone::NoButton},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel_hit_zone(layout, c.x, c.y), c.zone) << c.x << "," << c.y;
    }
}

TEST(PanelEdges, DirectionsAndCursors) {
    const PanelLayout layout = compute_panel_layout({100, 100, 300, 200}, kDesk);  // frame (0, 30)-(304, 234)
    struct Case {
        int32_t x, y;
        int32_t h, v;
        PanelCursor cursor;
    };
    // The ring is 2 px wide, so here it covers columns 0, 1, 302 and 303 and rows 30, 31, 232 and
    // 233. A direction of -1 means the left or top edge, 1 the right or bottom edge, and 0 leaves
    // that axis alone. Points (2, 32) and (301, 231) are the first and last pixels of the recorded
    // area, where there is nothing to drag.
    const Case cases[] = {
        {0, 30, -1, -1, PanelCursor::SizeNWSE},  {1, 31, -1, -1, PanelCursor::SizeNWSE},
        {2, 32, 0, 0, PanelCursor::Arrow},       {302, 232, 1, 1, PanelCursor::SizeNWSE},
        {301, 231, 0, 0, PanelCursor::Arrow},    {303, 30, 1, -1, PanelCursor::SizeNESW},
        {0, 233, -1, 1, PanelCursor::SizeNESW},  {0, 100, -1, 0, PanelCursor::SizeWE},
        {303, 100, 1, 0, PanelCursor::SizeWE},   {100, 31, 0, -1, PanelCursor::SizeNS},
        {100, 233, 0, 1, PanelCursor::SizeNS},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel_edge_directions(layout, c.x, c.y), std::make_pair(c.h, c.v)) << c.x << "," << c.y;
        EXPECT_EQ(panel_cursor_at(layout, c.x, c.y), c.cursor) << c.x << "," << c.y;
    }
    // Off the ring, the cursor depends on the pill under the point: a hand over the two buttons,
    // the move cursor over the grip.
    EXPECT_EQ(panel_cursor_at(layout, 10, 10), PanelCursor::Hand);
    EXPECT_EQ(panel_cursor_at(layout, 240, 10), PanelCursor::Hand);
    EXPECT_EQ(panel_cursor_at(layout, 150, 10), PanelCursor::SizeAll);  // the grip
    EXPECT_EQ(panel_cursor_at(layout, 280, 29), PanelCursor::SizeAll);  // the bar's band, beyond the bar
}

TEST(PanelDrag, MovesStayOnTheDesktop) {
    // Pressed at (400, 300) with both directions 0, which makes the drag a move: the size stays
    // and the position shifts by the cursor's distance from the press.
    PanelDrag drag{true, {100, 100, 300, 200}, 400, 300, 0, 0};
    struct Case {
        int32_t cursor_x, cursor_y;
        ScreenRect region;
    };
    // The position is held so that the whole region stays on the desktop: at most 1280 - 300 = 980
    // across and 800 - 200 = 600 down, at least 0.
    const Case cases[] = {
        {450, 320, {150, 120, 300, 200}},
        {3000, 3000, {980, 600, 300, 200}},
        {-3000, -3000, {0, 0, 300, 200}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drag_recording_region(drag, c.cursor_x, c.cursor_y, kDesk), c.region) << c.cursor_x;
    }
    drag.start_region = {100, 100, 1500, 200};  // wider than the desktop
    // For a region wider than the desktop the largest allowed x would be 1280 - 1500 = -220, below
    // the smallest. The left edge wins and x is 0, while y, with no cursor movement, stays at 100.
    EXPECT_EQ(drag_recording_region(drag, 500, 300, kDesk), (ScreenRect{0, 100, 1500, 200}));
}

// A resize moves the chosen edges and keeps the opposite ones fixed. The dragged edge stops 16 px
// short of the fixed one, so the region cannot turn inside out, and it also stops at the desktop's
// border.
TEST(PanelDrag, ResizesKeepSixteenPixelsAndTheDesktop) {
    const ScreenRect start{100, 100, 300, 200};  // right 400, bottom 300
    struct Case {
        const char* name;
        int32_t dir_x, dir_y;
        int32_t cursor_x, cursor_y;  // pressed at (400, 300)
        ScreenRect region;
    };
    // "left edge past the right" moves the edge by 800 - 400 = 400 to 500, but it is held at 400 -
    // 16 = 384. "right edge past the desktop" is held at 1280, giving a width of 1280 - 100 =
    // 1180. A corner moves two edges at once: by -50 and -20, the top-left one goes to (50, 80)
    // and the size grows to 350 × 220.
    const Case cases[] = {
        {"left edge in", -1, 0, 650, 300, {350, 100, 50, 200}},
        {"left edge past the right", -1, 0, 800, 300, {384, 100, 16, 200}},
        {"left edge past the desktop", -1, 0, -500, 300, {0, 100, 400, 200}},
        {"right edge past the left", 1, 0, 0, 300, {100, 100, 16, 200}},
        {"right edge past the desktop", 1, 0, 2000, 300, {100, 100, 1180, 200}},
        {"top edge past the bottom", 0, -1, 400, 900, {100, 284, 300, 16}},
        {"bottom edge past the desktop", 0, 1, 400, 2000, {100, 100, 300, 700}},
        {"top-left corner", -1, -1, 350, 280, {50, 80, 350, 220}},
        {"bottom-right corner", 1, 1, 420, 310, {100, 100, 320, 210}},
    };
    for (const Case& c : cases) {
        // The cursor is measured from the press and applied to the starting region, so results do
        // not build up from one mouse move to the next.
        const PanelDrag drag{true, start, 400, 300, c.dir_x, c.dir_y};
        EXPECT_EQ(drag_recording_region(drag, c.cursor_x, c.cursor_y, kDesk), c.region) << c.name;
    }
}

TEST(PanelDrag, ADraggedEdgeOutsideTheDesktopComesBackInside) {
    const PanelDrag drag{true, {-50, 100, 300, 200}, 0, 0, -1, 0};  // right edge at 250
    // The edge would go to -50 - 100 = -150 and is held at 0, so the width is 250 - 0 = 250. The
    // fixed right edge stays at 250 even though the start lay partly off the desktop.
    EXPECT_EQ(drag_recording_region(drag, -100, 0, kDesk), (ScreenRect{0, 100, 250, 200}));
    // Moving right by 100 gives -50 + 100 = 50: the distance counts from the edge's real start,
    // not from the desktop's border.
    EXPECT_EQ(drag_recording_region(drag, 100, 0, kDesk), (ScreenRect{50, 100, 200, 200}));
}

TEST(PanelPress, ButtonsPressAndTheRestDrags) {
    const ScreenRect region{100, 100, 300, 200};
    const PanelLayout layout = compute_panel_layout(region, kDesk);  // window at (98, 68)
    PanelPointer pointer;
    // press_panel returns true for a button, which it stores as pressed, and false when the press
    // starts a drag. The point is in window coordinates.
    EXPECT_TRUE(press_panel(pointer, layout, region, 10, 10));
    EXPECT_EQ(pointer.pressed, PanelZone::MainButton);
    EXPECT_FALSE(pointer.drag.active);
    // Ending the press hands back the pressed button and clears it, so the caller must use the
    // returned value to decide on an action.
    EXPECT_EQ(end_panel_press(pointer), PanelZone::MainButton);
    EXPECT_EQ(pointer.pressed, PanelZone::NoButton);

    EXPECT_FALSE(press_panel(pointer, layout, region, 150, 10));  // the grip moves
    EXPECT_TRUE(pointer.drag.active);
    EXPECT_EQ(pointer.drag.start_region, region);
    // The press point is stored in screen coordinates, 98 + 150 = 248 and 68 + 10 = 78. The window
    // itself moves during a drag, so a point relative to it would shift under the calculation.
    EXPECT_EQ(std::make_pair(pointer.drag.press_x, pointer.drag.press_y), std::make_pair(248, 78));
    EXPECT_EQ(std::make_pair(pointer.drag.dir_x, pointer.drag.dir_y), std::make_pair(0, 0));
    // A drag ends with NoButton, so letting go of the grip cannot set off a button's action.
    EXPECT_EQ(end_panel_press(pointer), PanelZone::NoButton);
    EXPECT_FALSE(pointer.drag.active);

    EXPECT_FALSE(press_panel(pointer, layout, region, 303, 233));  // bottom-right corner
    EXPECT_EQ(std::make_pair(pointer.drag.dir_x, pointer.drag.dir_y), std::make_pair(1, 1));
}

TEST(PanelPress, BarInsideTheRegionMovesOverTheFrame) {
    const ScreenRect region{0, 0, 1280, 800};
    const PanelLayout layout = compute_panel_layout(region, kDesk);
    PanelPointer pointer;
    // The bar covers y 2 to 31 here and lies over the frame's left edge. Beside it the press moves
    // the region, although the same column is a resize edge further down.
    EXPECT_FALSE(press_panel(pointer, layout, region, 0, 10));  // the ring beside the bar
    EXPECT_EQ(std::make_pair(pointer.drag.dir_x, pointer.drag.dir_y), std::make_pair(0, 0));
    // A fresh pointer makes sure the directions checked next come from the second press.
    pointer = {};
    EXPECT_FALSE(press_panel(pointer, layout, region, 0, 40));  // the ring below it
    EXPECT_EQ(std::make_pair(pointer.drag.dir_x, pointer.drag.dir_y), std::make_pair(-1, 0));
}

// The cursor a visible point shows, as what a press there would do.
PanelCursor cursor_for_press(const PanelPointer& pointer, bool pill) {
    // The flag is the result of press_panel, so it is true for the two buttons but not for the
    // grip, which falls through to the move cursor.
    if (pill) return PanelCursor::Hand;
    const int32_t h = pointer.drag.dir_x, v = pointer.drag.dir_y;
    // Equal signs mean the top-left or bottom-right corner, whose diagonal runs NW-SE; opposite
    // signs mean one of the other two corners.
    if (h != 0 && v != 0) return h == v ? PanelCursor::SizeNWSE : PanelCursor::SizeNESW;
    if (h != 0) return PanelCursor::SizeWE;
    if (v != 0) return PanelCursor::SizeNS;
    return PanelCursor::SizeAll;
}

TEST(PanelPress, EveryVisiblePointShowsTheCursorOfItsPress) {
    const struct {
        const char* name;
        ScreenRect region;
    } cases[] = {
        {"bar above", {100, 100, 300, 200}},
        {"bar below", {100, 20, 300, 200}},
        {"bar inside, full screen", {0, 0, 1280, 800}},
        {"bar inside, nearly full height", {300, 10, 400, 770}},
        {"narrow, at the right edge", {1200, 300, 60, 60}},
    };
    for (const auto& c : cases) {
        const PanelLayout layout = compute_panel_layout(c.region, kDesk);
        const Rect& f = layout.frame_rect;
        const PanelPills pills = panel_pills(layout.bar_rect);
        const auto inside = [](const Rect& r, int32_t x, int32_t y) { return r.contains({x, y}); };
        int mismatches = 0;
        for (int32_t y = 0; y < layout.window_rect.height(); ++y) {
            for (int32_t x = 0; x < layout.window_rect.width(); ++x) {
                const Rect hole = edges(f.x() + 2, f.y() + 2, f.right() - 2, f.bottom() - 2);
                const bool ring = inside(f, x, y) && !inside(hole, x, y);
                const bool on_pill =
                    inside(pills.main_button, x, y) || inside(pills.grip, x, y) || inside(pills.close_button, x, y);
                if (!ring && !on_pill) continue;  // outside the window's shape: never under the mouse
                PanelPointer pointer;
                const bool button = press_panel(pointer, layout, c.region, x, y);
                if (panel_cursor_at(layout, x, y) != cursor_for_press(pointer, button) && mismatches++ < 3) {
                    ADD_FAILURE() << c.name << ": at " << x << "," << y << " the cursor is "
                                  << int(panel_cursor_at(layout, x, y)) << ", a press does "
                                  << int(cursor_for_press(pointer, button));
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << c.name;
    }
}

TEST(PanelPress, ReleaseActions) {
    using Z = PanelZone;
    using A = PanelAction;
    struct Case {
        Z pressed, released_on;
        bool started;
        A action;
    };
    // An action needs the press and the release on the same button. The main button starts a
    // recording, or stops one that has started; the close button requests the stop in both states.
    // A drag ends as NoButton and does nothing.
    const Case cases[] = {
        {Z::NoButton, Z::NoButton, false, A::None},     {Z::NoButton, Z::MainButton, false, A::None},
        {Z::MainButton, Z::CloseButton, false, A::None}, {Z::MainButton, Z::NoButton, true, A::None},
        {Z::MainButton, Z::MainButton, false, A::StartRecording},
        {Z::MainButton, Z::MainButton, true, A::RequestStop},
        {Z::CloseButton, Z::CloseButton, false, A::RequestStop},
        {Z::CloseButton, Z::CloseButton, true, A::RequestStop},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(panel_release_action(c.pressed, c.released_on, c.started), c.action)
            << int(c.pressed) << " " << int(c.released_on) << " " << c.started;
    }
}

TEST(PanelRegion, EvenSizeAtTheStart) {
    // Width and height are rounded down to even numbers, 101 to 100 and 57 to 56. The position is
    // kept, odd or negative, and the smallest size of 16 stays as it is.
    EXPECT_EQ(even_region({1, 2, 101, 57}), (ScreenRect{1, 2, 100, 56}));
    EXPECT_EQ(even_region({-3, -5, 16, 17}), (ScreenRect{-3, -5, 16, 16}));
}

TEST(PanelColors, BlendsAndRamps) {
    const uint32_t white = panel_rgb(255, 255, 255), black = 0;
    EXPECT_EQ(blend_colors(black, white, 0), black);
    EXPECT_EQ(blend_colors(black, white, 255), white);
    EXPECT_EQ(blend_colors(black, white, 128), panel_rgb(128, 128, 128));
    // Channels are blended separately, and one may fall while another rises: red 10 + 240 × 64 /
    // 255 is about 70, green 200 - 200 × 64 / 255 about 150, blue 30 + 60 × 64 / 255 about 45.
    EXPECT_EQ(blend_colors(panel_rgb(10, 200, 30), panel_rgb(250, 0, 90), 64), panel_rgb(70, 150, 45));

    EXPECT_EQ(pill_base_color(kPanelStartColor, false), kPanelStartColor);
    EXPECT_EQ(pill_base_color(kPanelStartColor, true), panel_rgb(28, 86, 88));
    // The top shade goes toward white and the bottom shade toward black. White at the top and
    // black at the bottom are already at the limit and must not overflow into a neighbouring
    // channel.
    EXPECT_EQ(pill_top_color(white), white);
    EXPECT_EQ(pill_top_color(black), panel_rgb(68, 68, 68));
    EXPECT_EQ(pill_bottom_color(white), panel_rgb(210, 210, 210));
    EXPECT_EQ(pill_bottom_color(black), black);

    const uint32_t top = pill_top_color(kPanelGripColor), bottom = pill_bottom_color(kPanelGripColor);
    EXPECT_EQ(pill_row_color(top, bottom, 0, 24), top);
    // The weight is the row over the height, 23 × 255 / 24 = 244, so the last row comes close to
    // the bottom colour without reaching it.
    EXPECT_EQ(pill_row_color(top, bottom, 23, 24), blend_colors(top, bottom, 244));
    EXPECT_EQ(pill_row_color(top, bottom, 0, 1), top);  // a 1-pixel pill does not divide by zero
    EXPECT_EQ(pill_row_color(top, bottom, 0, 0), top);
}

TEST(PanelGrip, SixDots) {
    const std::array<Rect, 6> dots = grip_dots(edges(114, 3, 226, 27));
    const std::array<Rect, 6> expected = {{{120, 10, 2, 2}, {125, 10, 2, 2}, {120, 15, 2, 2},
                                           {125, 15, 2, 2}, {120, 20, 2, 2}, {125, 20, 2, 2}}};
    EXPECT_EQ(dots, expected);
}

TEST(PanelLabel, ElapsedTimeAndSize) {
    EXPECT_EQ(format_elapsed_label(0, 100, 56), "00:00  100 × 56");
    // 75 s is 1 minute and 15 seconds; both parts are padded to two digits.
    EXPECT_EQ(format_elapsed_label(75, 1280, 720), "01:15  1280 × 720");
    EXPECT_EQ(format_elapsed_label(5999, 16, 16), "99:59  16 × 16");
    EXPECT_EQ(format_elapsed_label(6000, 16, 16), "100:00  16 × 16");  // past 99 minutes

    using namespace std::chrono_literals;
    const std::chrono::steady_clock::time_point start{10s};
    // Part of a second is cut off, not rounded: 1.999 s counts as 1.
    EXPECT_EQ(elapsed_whole_seconds(start, start + 1999ms), 1u);
    // A time before the start gives 0; the result is unsigned, so a negative difference would
    // otherwise turn into a huge number.
    EXPECT_EQ(elapsed_whole_seconds(start, start - 5s), 0u);
}

}  // namespace
}  // namespace zelmot
