#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "editor/window/clipboard_image.h"
#include "editor/window/editor_layout.h"

namespace zelmot {
namespace {

// GUI-point rectangles by their edges.
constexpr RectF box(float left, float top, float right, float bottom) {
    return RectF::from_edges(left, top, right, bottom);
}

// --- panel placement ------------------------------------------------------------------

TEST(EditorPanels, PlacementAroundTheImage) {
    struct Case {
        const char* what;
        RectF image;
        RectF window;
        float top, output_top, side, tools_y;
    } cases[] = {
        // 800 wide: the tools panel sits 20 under the image.
        {"wide image", box(100, 100, 900, 500), box(0, 0, 1200, 800), 100, 372, 928, 520},
        // A short image 719.5 wide: below the output actions, 132 under their top.
        {"narrow image", box(100, 100, 819.5f, 200), box(0, 0, 1200, 800), 100, 186, 847.5f, 318},
        // Exactly 720 counts as wide: 20 under the image.
        {"720 points", box(100, 100, 820, 200), box(0, 0, 1200, 800), 100, 186, 848, 220},
        // The top clamps to 4 below the window's top, the side 50 inside its right edge.
        {"image above the window", box(-50, -80, 1190, 200), box(0, 0, 1200, 800), 4, 90, 1150, 220},
        // A low image: the actions stay 225 and 130 above the bottom, the tools 68 above it.
        {"image at the bottom", box(100, 500, 600, 790), box(0, 0, 1200, 800), 500, 662, 628, 732},
    };
    for (const Case& c : cases) {
        const EditorPanelPlacement p = place_editor_panels(c.image, c.window);
        EXPECT_FLOAT_EQ(p.top, c.top) << c.what;
        EXPECT_FLOAT_EQ(p.output_top, c.output_top) << c.what;
        EXPECT_FLOAT_EQ(p.side, c.side) << c.what;
        EXPECT_FLOAT_EQ(p.tools_x, (c.image.x() + c.image.right()) / 2) << c.what;
        EXPECT_FLOAT_EQ(p.tools_y, c.tools_y) << c.what;
        EXPECT_FLOAT_EQ(p.status_x, c.image.x()) << c.what;
    }
}

TEST(EditorPanels, AWindowShorterThanThePanelsStaysDefined) {
    // 60 points high: the clamps' lower bounds lie above their upper ones; the top margin wins.
    const EditorPanelPlacement p = place_editor_panels(box(10, 10, 300, 50), box(0, 0, 400, 60));
    EXPECT_FLOAT_EQ(p.top, 4);
    EXPECT_FLOAT_EQ(p.tools_y, 4);
    EXPECT_FLOAT_EQ(p.output_top, -70);  // min(max(-78, 90), -70)
    EXPECT_FLOAT_EQ(p.side, 328);
    EXPECT_FLOAT_EQ(clamp_between(5, 10, 0), 10);
    EXPECT_FLOAT_EQ(clamp_between(std::numeric_limits<float>::quiet_NaN(), 1, 2), 1);
}

TEST(EditorPanels, StatusPillAboveTheImageButNotAboveTheWindow) {
    EXPECT_FLOAT_EQ(place_editor_panels(box(0, 100, 50, 150), box(0, 0, 800, 600)).status_y, 74);
    EXPECT_FLOAT_EQ(place_editor_panels(box(0, 20, 50, 150), box(0, 0, 800, 600)).status_y, 6);
}

TEST(EditorPanels, ToolsPanelKeptEightPointsInside) {
    const RectF window = box(0, 0, 1000, 700);
    struct Case {
        PointF wanted;
        float width, height;
        PointF kept;
    } cases[] = {
        {{500, 300}, 400, 60, {500, 300}},  // inside: unchanged
        {{100, 300}, 400, 60, {208, 300}},  // left edge at 8
        {{950, 300}, 400, 60, {792, 300}},  // right edge at 992
        {{500, 690}, 400, 60, {500, 632}},  // bottom edge at 692
        {{500, -40}, 400, 60, {500, 8}},    // top edge at 8
        {{500, 300}, 1200, 60, {608, 300}},  // wider than the window: its left edge wins
    };
    for (const Case& c : cases) {
        const PointF kept = keep_tools_panel_inside(c.wanted, c.width, c.height, window);
        EXPECT_FLOAT_EQ(kept.x, c.kept.x) << c.wanted.x << "," << c.wanted.y;
        EXPECT_FLOAT_EQ(kept.y, c.kept.y) << c.wanted.x << "," << c.wanted.y;
    }
}

TEST(EditorPanels, CanvasLeavesTheirRoomToThePanels) {
    const RectF a = canvas_available_rect(box(0, 0, 1000, 680));
    EXPECT_EQ(a, box(38, 32, 890, 567));
}

// --- window shape ----------------------------------------------------------------------

TEST(EditorShape, ImageWithItsEightFrameHandlesAndTheMoveHandle) {
    const std::vector<ShapeRect> shapes = image_frame_shapes(box(100, 50, 300, 150));
    ASSERT_EQ(shapes.size(), 9u);
    EXPECT_EQ(shapes[0], (ShapeRect{100, 50, 300, 150, 0}));
    // (i, j) = (-1, -1) first, (1, 1) last: squares of side 8 around the corners and edges.
    EXPECT_EQ(shapes[1], (ShapeRect{96, 46, 104, 54, 2}));
    EXPECT_EQ(shapes[8], (ShapeRect{296, 146, 304, 154, 2}));
    EXPECT_EQ(shapes[4], (ShapeRect{196, 46, 204, 54, 2})) << "(0, -1), the top edge's middle";
    // A tiny image gets handles no larger than itself.
    EXPECT_EQ(image_frame_shapes(box(0, 0, 4, 6))[1], (ShapeRect{-2, -2, 2, 2, 2}));
    EXPECT_EQ(move_handle_shape(box(100, 50, 300, 150)), (ShapeRect{145, 18, 255, 44, 5}));
}

TEST(EditorShape, PiecesInPhysicalPixels) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const std::vector<ShapeRect> pieces = {
        {10.2f, 20, 110.5f, 46, 8},   // 150 %: (15, 30, 166, 69), diameter 24
        {0, 0, 0, 10, 4},             // zero width: dropped
        {5, 5, 4, 10, 0},             // inverted: dropped
        {0, nan, 10, 10, 0},          // not measured: dropped
        {0, 0, inf, 10, 0},           // infinite: dropped
        {-0.5f, -1, 3e9f, 2, nan},    // halves away from zero, saturated, NaN corner 0
    };
    const std::vector<RoundedRect> out = scale_shape_rects(pieces, 1.5f);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (RoundedRect{15, 30, 166, 69, 24}));
    EXPECT_EQ(out[1], (RoundedRect{-1, -2, std::numeric_limits<int32_t>::max(), 3, 0}));
}

TEST(EditorShape, SortingMakesTheToolkitsOrderIrrelevant) {
    std::vector<RoundedRect> a = {{5, 0, 9, 9, 0}, {0, 3, 4, 4, 2}, {0, 1, 4, 4, 8}, {0, 1, 4, 4, 2}};
    std::vector<RoundedRect> b = {a[2], a[0], a[3], a[1]};
    sort_window_shape(a);
    sort_window_shape(b);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.front(), (RoundedRect{0, 1, 4, 4, 2}));
    EXPECT_EQ(a.back(), (RoundedRect{5, 0, 9, 9, 0}));
}

// --- shortcuts -------------------------------------------------------------------------

TEST(EditorShortcuts, MatchingOverTheTable) {
    using K = ShortcutKey;
    using A = EditorShortcut;
    struct Case {
        const char* what;
        bool ctrl, shift;
        std::vector<K> pressed;
        bool copy_on, save_on, focus;
        std::vector<A> actions;
    } cases[] = {
        {"Ctrl+C copies", true, false, {K::C}, true, true, false, {A::Copy}},
        {"an extra Shift is tolerated", true, true, {K::C}, true, true, false, {A::Copy}},
        {"Ctrl+C off by setting", true, false, {K::C}, false, true, false, {}},
        {"C alone is nothing", false, false, {K::C}, true, true, false, {}},
        {"Enter copies with Ctrl+C off", false, false, {K::Enter}, false, true, false, {A::Copy}},
        {"Shift+Enter copies", false, true, {K::Enter}, true, true, false, {A::Copy}},
        {"Ctrl+Enter belongs to the text editor", true, false, {K::Enter}, true, true, false, {}},
        {"Ctrl+S saves", true, false, {K::S}, true, true, false, {A::QuickSave}},
        {"Ctrl+S off by setting", true, false, {K::S}, true, false, false, {}},
        {"Ctrl+Shift+S is save-as only", true, true, {K::S}, true, true, false, {A::SaveAs}},
        {"Ctrl+Shift+S regardless of the setting", true, true, {K::S}, true, false, false, {A::SaveAs}},
        {"Ctrl+Shift+T recognises", true, true, {K::T}, true, true, false, {A::Recognize}},
        {"Ctrl+T is nothing", true, false, {K::T}, true, true, false, {}},
        {"copy before quick save in one frame", true, false, {K::S, K::C}, true, true, false, {A::Copy, A::QuickSave}},
        {"a text field holds the keyboard", true, false, {K::C, K::S}, true, true, true, {}},
        {"Enter with a focused field", false, false, {K::Enter}, true, true, true, {}},
    };
    for (const Case& c : cases) {
        ShortcutKeys keys;
        keys.ctrl = c.ctrl;
        keys.shift = c.shift;
        for (K k : c.pressed) keys.pressed[size_t(k)] = true;
        Settings settings = make_default_settings();
        settings.editor_ctrl_c_copy_enabled = c.copy_on;
        settings.editor_ctrl_s_save_enabled = c.save_on;
        std::vector<A> actions;
        for (const ShortcutRow& row : match_editor_shortcuts(keys, c.focus, settings)) actions.push_back(row.action);
        EXPECT_EQ(actions, c.actions) << c.what;
    }
}

// --- clipboard -------------------------------------------------------------------------

uint32_t read32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(ClipboardImage, BottomUpBgraBehindAnInfoHeader) {
    RgbaBitmap image(3, 2);
    for (int32_t y = 0; y < 2; ++y) {
        for (int32_t x = 0; x < 3; ++x) image.set(x, y, {uint8_t(10 * x), uint8_t(100 + y), uint8_t(200 + x), uint8_t(50 + y)});
    }
    const auto dib = make_clipboard_dib(image);
    ASSERT_TRUE(dib) << dib.error();
    ASSERT_EQ(dib->size(), 40u + 3 * 2 * 4);
    EXPECT_EQ(read32(*dib, 0), 40u);   // header size
    EXPECT_EQ(read32(*dib, 4), 3u);    // width
    EXPECT_EQ(read32(*dib, 8), 2u);    // positive height: bottom-up
    EXPECT_EQ(read32(*dib, 12), 1u | 32u << 16);  // one plane, 32 bits
    EXPECT_EQ(read32(*dib, 16), 0u);   // BI_RGB
    EXPECT_EQ(read32(*dib, 20), 24u);  // image size
    // The first row stored is the image's last; each pixel blue, green, red, alpha.
    const std::vector<uint8_t> first(dib->begin() + 40, dib->begin() + 52);
    EXPECT_EQ(first, (std::vector<uint8_t>{200, 101, 0, 51, 201, 101, 10, 51, 202, 101, 20, 51}));
    EXPECT_EQ((*dib)[52], 200);
    EXPECT_EQ((*dib)[53], 100);
    EXPECT_EQ((*dib)[55], 50);
}

TEST(ClipboardImage, EmptyOrOversizedImagesAreRefused) {
    EXPECT_FALSE(make_clipboard_dib(RgbaBitmap()));
    RgbaBitmap huge;  // only the size is read before refusing
    huge.width = 40000;
    huge.height = 40000;
    EXPECT_FALSE(make_clipboard_dib(huge));
}

}  // namespace
}  // namespace zelmot
