/*
 * Runs the editor canvas inside a headless ImGui window and checks both the document it changes
 * and the pixels it puts on screen. Tests pick a tool, then feed pointer positions and button
 * states one frame at a time, so that clicks, drags and double clicks arise from movement and
 * timing as with a real mouse. State carries over between frames in the document and in the ImGui
 * context, which makes the order of frames and the pauses between clicks part of a test. Expected
 * positions are image pixels, worked out from screen points by the placement of the image.
 */
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include <vector>

#include "editor/annotation_render.h"
#include "editor/editor_canvas_gui.h"
#include "support/headless_gui.h"
#include "support/scene.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using test::FrameInput;
using test::HeadlessTextures;
using test::HeadlessWindow;

// The document starts with this one colour everywhere, so a different colour at a point of the
// image shows that something was drawn there.
constexpr Rgba8 kGrey{128, 128, 128, 255};

// WINDIR is unset only while the document is made, as the guard's life ends with this function.
// Tests that depend on text assign doc.font themselves.
EditorDocument grey_document(int32_t w, int32_t h) {
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    auto doc = make_document_from_file(RgbaBitmap(w, h, kGrey));
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// A 100 x 60 image in a 200 x 120 area below a 40-point band: two points per pixel from (0, 40).
class CanvasGui : public ::testing::Test {
protected:
    // Runs the canvas once and hands out its result. The lambda writes to a local by reference,
    // which works because the window calls it before frame returns.
    CanvasResult frame(FrameInput input) {
        CanvasResult result;
        window.frame([&] { result = run_editor_canvas(doc, ImVec2(0, 40), available_max); }, input);
        return result;
    }
    // Hovers the first point, holds the button through each point of the path, then lets go at the
    // last one. A path of one point is therefore a click and a longer one a drag. The path must
    // not be empty, since front and back are read. The second released frame runs the canvas once
    // more after the gesture has ended.
    void gesture(const std::vector<ImVec2>& path) {
        frame({path.front(), false});
        for (ImVec2 p : path) frame({p, true});
        frame({path.back(), false});
        frame({path.back(), false});
    }
    // A second without input, so that the next click is no double click.
    void pause(ImVec2 p) {
        window.frame([&] { run_editor_canvas(doc, ImVec2(0, 40), available_max); }, {p, false}, 1.0);
    }
    Rgba8 shown(ImVec2 p) { return window.render().at(int32_t(p.x), int32_t(p.y)); }

    // The bottom-right corner of the area, not its size: from (0, 40) to (200, 160) makes 200 x
    // 120. A test may change it before its first frame.
    ImVec2 available_max{200, 160};
    // Must stay above window, because members are initialised in the order of declaration and
    // window is constructed with textures.
    HeadlessTextures textures;
    HeadlessWindow window{textures, 200, 160};
    EditorDocument doc = grey_document(100, 60);
};

TEST_F(CanvasGui, ADragDrawsARectangleWithAPreviewOnTheWay) {
    doc.tool = Tool::Rectangle;
    doc.line_width = 2;
    frame({{20, 60}, false});
    EXPECT_EQ(shown({100, 100}), kGrey);
    frame({{20, 60}, true});
    // Pixels are (x / 2, (y - 40) / 2), so the press at (20, 60) is pixel (10, 10) and the drag
    // ends at (100, 100), pixel (50, 30).
    for (float x = 30; x <= 100; x += 10) frame({{x, 100}, true});
    // The preview shows the rectangle before it is stored.
    EXPECT_TRUE(doc.annotations.empty());
    const Rgba8 color = drawing_color(doc.color);
    // Point (60, 61) falls in pixel (30, 10), on the top edge. Point (60, 80) is pixel (30, 20),
    // well inside the outline.
    EXPECT_EQ(shown({60, 61}), color) << "top edge";
    EXPECT_EQ(shown({60, 80}), kGrey) << "inside";
    frame({{100, 100}, false});
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.annotations[0]->kind, Tool::Rectangle);
    EXPECT_EQ(doc.annotations[0]->points.front(), (ImagePoint{10, 10}));
    EXPECT_EQ(doc.annotations[0]->points.back(), (ImagePoint{50, 30}));
    EXPECT_EQ(doc.rendered->at(30, 10), color);
    // One more frame with the pointer out of the way, so that the screen is checked against the
    // stored rectangle and no longer against the preview.
    frame({{150, 150}, false});
    EXPECT_EQ(shown({60, 61}), color) << "the document's texture was uploaded again";
    EXPECT_EQ(shown({60, 80}), kGrey);
}

// An image larger than the device's largest texture shows from a copy scaled to fit it, and
// is drawn on at its own size.
TEST_F(CanvasGui, AnImageWiderThanTheLargestTextureShowsAndIsDrawnOnAtItsOwnSize) {
    // Set before the 400-pixel-wide document is first shown, so its texture cannot be made at full
    // width.
    textures.set_max_texture_side(64);
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    // Red on the left and blue on the right, so a copy that was cut off instead of scaled down
    // would show the wrong colour in the right half.
    RgbaBitmap image(400, 60, Rgba8{220, 30, 30, 255});
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 200; x < 400; ++x) image.set(x, y, {30, 30, 220, 255});
    }
    auto made = make_document_from_file(image);
    ASSERT_TRUE(made);
    doc = std::move(*made);
    // Half a point per pixel: (0, 85)-(200, 115).
    frame({{190, 150}, false});
    EXPECT_EQ(shown({50, 100}), (Rgba8{220, 30, 30, 255}));
    EXPECT_EQ(shown({150, 100}), (Rgba8{30, 30, 220, 255}));

    doc.tool = Tool::Rectangle;
    // At half a point per pixel, (20, 90) is pixel (20 / 0.5, (90 - 85) / 0.5) = (40, 10), and
    // (180, 110) is (360, 50).
    gesture({{20, 90}, {100, 100}, {180, 110}});
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.annotations[0]->points.front(), (ImagePoint{40, 10}));
    EXPECT_EQ(doc.annotations[0]->points.back(), (ImagePoint{360, 50}));
    EXPECT_EQ(doc.rendered->width, 400);
    EXPECT_EQ(doc.rendered->at(200, 10), drawing_color(doc.color)) << "the top edge at full size";
}

TEST_F(CanvasGui, AClickPlacesABadgeAndOnlyOnTheImage) {
    doc.tool = Tool::Numbering;
    gesture({{100, 100}});
    gesture({{100, 20}});  // above the image
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.annotations[0]->points, (std::vector<ImagePoint>{{50, 30}}));
    // Still 2 after both clicks: the one above the image neither placed a badge nor used up a
    // number.
    EXPECT_EQ(doc.next_number, 2);
    EXPECT_NE(shown({100, 100}), kGrey) << "the badge is on screen";
}

// A click tool acts on the release of a press that did not become a drag: a press held
// down places nothing yet, and a press dragged across the image places nothing at all.
TEST_F(CanvasGui, ClickToolsActOnAReleaseWithoutADrag) {
    doc.font = test::test_font();
    for (Tool tool : {Tool::Numbering, Tool::SmileyWink, Tool::Text}) {
        // A fresh document for each tool, so the checks for no annotations and a closed editor do
        // not see what the previous tool left.
        doc = grey_document(100, 60);
        doc.font = test::test_font();
        doc.tool = tool;
        // Keeps this pass's press from pairing with the last click of the previous pass.
        pause({150, 150});
        gesture({{60, 60}, {80, 70}, {100, 80}});
        EXPECT_TRUE(doc.annotations.empty()) << int(tool) << ": a drag places nothing";
        EXPECT_FALSE(doc.text_edit.open) << int(tool) << ": a drag opens no text editor";
        pause({150, 150});

        frame({{100, 100}, false});
        frame({{100, 100}, true});
        // The button stays down for a second frame at the same point, which must not count as a
        // drag or place anything early.
        frame({{100, 100}, true});
        EXPECT_TRUE(doc.annotations.empty()) << int(tool) << ": not at the press";
        EXPECT_FALSE(doc.text_edit.open) << int(tool);
        frame({{100, 100}, false});
        if (tool == Tool::Text) {
            EXPECT_TRUE(doc.text_edit.open);
            // The text tool stores no annotation on the click. It opens the editor at pixel (50,
            // 30) and leaves storing to the editor.
            EXPECT_EQ(doc.text_edit.anchor, (ImagePoint{50, 30}));
        } else {
            ASSERT_EQ(doc.annotations.size(), 1u) << int(tool) << ": at the release";
            EXPECT_EQ(doc.annotations[0]->points, (std::vector<ImagePoint>{{50, 30}}));
        }
    }
}

// What a press under way has been so far lives in the window's storage, whose entries move
// when one is added. A press on the canvas's first frame, before its entries exist, at every
// fill of the storage (one of which makes the storage grow between them), is a click.
TEST_F(CanvasGui, APressOnTheCanvasFirstFrameIsAClickHoweverFullTheStorageIs) {
    doc.tool = Tool::Numbering;
    const ImVec2 at{100, 100};
    for (int filled = 0; filled <= 40; ++filled) {
        pause(at);
        window.frame(
            [&] {
                ImGuiStorage* storage = ImGui::GetStateStorage();
                storage->Clear();  // the areas' entries go: their first frame again
                // The seed i + 1 gives each filler its own key, so filled is the exact number of
                // entries. ImGui keeps them in one array that reallocates when full, and its
                // capacities 8, 12, 18, 27 and 40 all lie within the loop's range, which puts a
                // reallocation at different places among the canvas's own insertions.
                for (int i = 0; i < filled; ++i) storage->SetInt(ImHashStr("filler", 0, ImU32(i + 1)), 0);
                run_editor_canvas(doc, ImVec2(0, 40), available_max);
            },
            {at, true});
        frame({at, false});
        // The document is kept across passes and each pass adds one badge, so a single missed
        // click fails here at the fill that caused it.
        ASSERT_EQ(doc.annotations.size(), size_t(filled + 1)) << filled << " entries before the canvas's";
    }
}

TEST_F(CanvasGui, SelectedObjectsMoveWithTheirDragAndHandlesWinOverTheCanvas) {
    // Stores a rectangle without the pointer, which also makes the first of the three undo steps
    // counted at the end.
    doc.stroke = {{10, 10}, {40, 30}};
    doc.tool = Tool::Rectangle;
    commit_stroke(doc);
    doc.tool = Tool::Select;
    // A click at pixel (20, 15), inside the rectangle's box. Selecting adds no undo step.
    gesture({{40, 70}});
    ASSERT_EQ(doc.selection, 0u);
    gesture({{40, 70}, {50, 70}, {60, 80}});  // 20 x 10 points: 10 x 5 pixels
    EXPECT_EQ(doc.annotations[0]->points.front(), (ImagePoint{20, 15}));
    EXPECT_EQ(doc.annotations[0]->points.back(), (ImagePoint{50, 35}));

    // The bottom-right corner of the box (pixel 50, 35 plus 4 points) is a handle.
    const ImVec2 corner{100 + 4, 40 + 70 + 4};
    // Only x changes, so the bottom stays at 35 while the right side grows. Had the canvas won the
    // press, the whole rectangle would have moved.
    gesture({corner, {corner.x + 20, corner.y}, {corner.x + 40, corner.y}});
    EXPECT_FALSE(doc.resize_drag);
    EXPECT_GT(doc.annotations[0]->points.back().x, 50) << "resized, not moved";
    EXPECT_EQ(doc.annotations[0]->points.back().y, 35);
    EXPECT_EQ(doc.undo.size(), 3u);
}

TEST_F(CanvasGui, FileFrameHandlesAskTheWindowToMoveOrResize) {
    // Image (0, 55)-(150, 145): the right edge's handle sits on it halfway down, over the canvas.
    available_max = {150, 160};
    // Two points inside the image's right edge at x 150, where both the handle and the canvas
    // could take the press.
    frame({{148, 100}, false});
    frame({{148, 100}, true});
    const CanvasResult r = frame({{148 + 10, 100}, true});
    EXPECT_EQ(r.window_drag, WindowDragKind::Right);
    EXPECT_EQ(r.image, RectF::from_edges(0, 55, 150, 145));
    EXPECT_FALSE(frame({{148 + 20, 100}, true}).window_drag) << "once, at the drag's start";
    frame({{168, 100}, false});
    EXPECT_EQ(doc.crop, (CropRect{0, 0, 100, 60}));
    EXPECT_TRUE(doc.annotations.empty());
}

TEST_F(CanvasGui, TypedTextIsStoredWhenTheUserClicksElsewhereAndEscapeDropsIt) {
    doc.font = test::test_font();
    doc.tool = Tool::Text;
    auto type = [&](const char* text) {
        // GetIO works on the current context, so the window's own must be set first. The
        // characters are queued and reach the field in the next frame.
        ImGui::SetCurrentContext(window.context());
        ImGui::GetIO().AddInputCharactersUTF8(text);
    };
    gesture({{40, 60}});
    ASSERT_TRUE(doc.text_edit.open);
    EXPECT_EQ(doc.text_edit.anchor, (ImagePoint{20, 10}));
    // Lets the field appear and take the keyboard before characters are queued, since a text field
    // reads them only while it is active.
    frame({{150, 150}, false});
    type("Да");
    frame({{150, 150}, false});
    frame({{150, 150}, false});
    EXPECT_EQ(doc.text_buffer, "Да");
    EXPECT_TRUE(doc.annotations.empty());
    gesture({{20, 150}});  // elsewhere on the canvas: applies, opens nothing new
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.annotations[0]->text, "Да");
    EXPECT_EQ(doc.annotations[0]->points, (std::vector<ImagePoint>{{20, 10}}));
    EXPECT_FALSE(doc.text_edit.open);

    // The same point as the click before, but with no editor open the text tool now starts a new
    // one.
    gesture({{20, 150}});
    ASSERT_TRUE(doc.text_edit.open);
    frame({{150, 150}, false});
    type("x");
    frame({{150, 150}, false});
    ImGui::SetCurrentContext(window.context());
    ImGuiIO& io = ImGui::GetIO();
    // Maps Escape to slot 27 of KeysDown. The key is held for one frame and released in the next,
    // so it counts as one press.
    io.KeyMap[ImGuiKey_Escape] = 27;
    io.KeysDown[27] = true;
    frame({{150, 150}, false});
    io.KeysDown[27] = false;
    frame({{150, 150}, false});
    EXPECT_FALSE(doc.text_edit.open);
    EXPECT_EQ(doc.annotations.size(), 1u);
}

TEST_F(CanvasGui, DeleteInsideTheTextFieldKeepsTheSelectedText) {
    doc.font = test::test_font();
    doc.tool = Tool::Text;
    doc.text_buffer = "abc";
    doc.stroke = {{20, 10}};
    commit_stroke(doc);
    doc.tool = Tool::Select;
    ImGui::SetCurrentContext(window.context());
    ImGuiIO& io = ImGui::GetIO();
    io.KeyMap[ImGuiKey_Delete] = 46;
    io.KeyMap[ImGuiKey_Escape] = 27;
    // One full key press, with the pointer at (190, 150), away from the text that starts at point
    // (40, 60).
    auto key = [&](int k) {
        io.KeysDown[k] = true;
        frame({{190, 150}, false});
        io.KeysDown[k] = false;
        frame({{190, 150}, false});
    };
    gesture({{42, 62}});
    // Two clicks with no pause between them make a double click, which opens the editor on the
    // stored text.
    gesture({{42, 62}});
    ASSERT_TRUE(doc.text_edit.open);
    frame({{190, 150}, false});
    key(46);
    EXPECT_EQ(doc.annotations.size(), 1u);
    EXPECT_TRUE(doc.text_edit.open);
    key(27);
    EXPECT_FALSE(doc.text_edit.open);
    // Whatever Delete did to the field's buffer, Escape drops it and the stored text stays whole.
    EXPECT_EQ(doc.annotations[0]->text, "abc");
    key(46);
    EXPECT_TRUE(doc.annotations.empty()) << "with the field gone, Delete removes the selection";
}

TEST_F(CanvasGui, DoubleClickOnABadgeOpensItsNumberWindow) {
    doc.tool = Tool::Numbering;
    gesture({{100, 100}});
    doc.tool = Tool::Select;
    // Without this pause the click that placed the badge and the next one would count as a double
    // click.
    pause({100, 100});
    gesture({{100, 100}});
    EXPECT_EQ(doc.selection, 0u);
    EXPECT_FALSE(doc.number_edit.open) << "one click only selects";
    pause({100, 100});
    gesture({{100, 100}});
    gesture({{100, 100}});
    ASSERT_TRUE(doc.number_edit.open);
    EXPECT_EQ(doc.number_edit.annotation, 0u);
    EXPECT_EQ(doc.number_edit.number, 1);
}

TEST_F(CanvasGui, ScreenshotFrameHandleWidensTheCropAndTexturesAreReleased) {
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    RgbaBitmap capture(200, 150, kGrey);
    // A green column at x 35, left of the selection that starts at x 50. It can show only once the
    // crop has been widened past it.
    for (int32_t y = 0; y < 150; ++y) capture.set(35, y, {0, 200, 0, 255});
    auto made = make_document_from_capture(std::move(capture), {50, 40, 100, 60}, {0, 0, 200, 150});
    ASSERT_TRUE(made);
    doc = std::move(*made);
    // Shown where captured: (50, 40)-(150, 100); the left handle at (50, 70).
    gesture({{50, 70}, {40, 70}, {30, 70}});
    // The left edge moved 20 points at one point per pixel: x goes from 50 to 30 and the width
    // from 100 to 120, so the right edge stays at 150.
    EXPECT_EQ(doc.crop, (CropRect{30, 40, 120, 60}));
    EXPECT_EQ(doc.undo.size(), 1u);
    frame({{190, 150}, false});
    EXPECT_EQ(shown({35, 70}), (Rgba8{0, 200, 0, 255})) << "captured pixels outside the first crop";
    const size_t live = textures.live_count();
    forget_canvas_textures();
    // The count is read after an empty frame and a render, which give the release time to take
    // effect.
    window.frame([] {});
    window.render();
    EXPECT_EQ(textures.live_count(), live - 1);
}

}  // namespace
}  // namespace zelmot
