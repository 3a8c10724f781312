/*
 * Checks the canvas logic without ImGui: where the image is placed, what the tools do with pointer
 * input, and how selection, editors and frame handles change the document. CanvasDriver plays the
 * part of the GUI, turning presses, drags and releases into the responses that run_canvas_tools
 * expects, frame by frame. Each frame first places the image and lists the handles, then runs the
 * tools on that same geometry. Most tests use a 100 x 60 image at one point per pixel, so screen
 * points and pixels have the same numbers. Undo counts show whether a gesture was stored as one
 * step or not at all.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editor/editor_canvas.h"
#include "support/scene.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// Screen boxes in GUI points, by their edges.
constexpr RectF box(float left, float top, float right, float bottom) {
    return RectF::from_edges(left, top, right, bottom);
}

// Colour tells the position: pixel (10, 20) is (20, 60, 90). Values wrap at 256, so red repeats
// from x 128 on and green from y 86 on.
RgbaBitmap gradient(int32_t w, int32_t h) {
    RgbaBitmap b(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) b.set(x, y, {uint8_t(x * 2), uint8_t(y * 3), 90, 255});
    }
    return b;
}

// Only tests that store or edit text ask for the font. Without one, applying the text editor
// stores nothing.
EditorDocument file_document(int32_t w, int32_t h, bool font = false) {
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    auto doc = make_document_from_file(gradient(w, h));
    EXPECT_TRUE(doc);
    if (font) doc->font = test::test_font();
    return std::move(*doc);
}

// The selection becomes the first crop, while the document keeps the whole capture, so a test can
// widen the crop again later.
EditorDocument capture_document(int32_t w, int32_t h, ScreenRect selection) {
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    auto doc = make_document_from_capture(gradient(w, h), selection, {0, 0, w, h});
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// Drives the canvas frame by frame as the GUI layer does: a press goes to the first handle
// whose square holds it, else to the canvas when it lies on the image; the item keeps the
// gesture until the release.
class CanvasDriver {
public:
    // Holds the document by reference, so it must outlive the driver. Tests read and change it
    // directly between gestures.
    CanvasDriver(EditorDocument& doc, RectF available, float ppp = 1) : doc_(doc), available_(available), ppp_(ppp) {}

    // Picks the item that owns the gesture. Handles are tried in list order and the first hit
    // wins, edges included; the canvas comes last and only if the point is on the image. A press
    // on neither leaves kNone, and then no item gets a response. The click is reported here, in
    // the frame of the press, and not on release.
    CanvasFrame press(PointF p, bool double_click = false) {
        origin_ = last_ = p;
        held_ = true;
        dragging_ = false;
        CanvasGeometry geo;
        auto handles = begin(p, false, geo);
        target_ = kNone;
        for (size_t i = 0; i < handles.size() && target_ == kNone; ++i) {
            if (handles[i].sense.contains_with_edges(p)) target_ = int(i);
        }
        if (target_ == kNone && geo.image.contains_with_edges(p)) target_ = kCanvas;
        AreaResponse r;
        r.hovered = r.clicked = true;
        r.double_clicked = double_click;
        return finish(p, false, geo, handles, r);
    }
    // The item chosen by press keeps the gesture wherever the pointer goes. drag_started is set
    // only in the first call after a press, and the delta is counted from the previous call, not
    // from the press. Calling it twice with one point therefore gives a second frame with a delta
    // of zero.
    CanvasFrame drag(PointF p) {
        CanvasGeometry geo;
        auto handles = begin(p, false, geo);
        AreaResponse r;
        r.hovered = true;
        r.drag_started = !dragging_;
        r.dragged = true;
        dragging_ = true;
        delta_ = {p.x - last_.x, p.y - last_.y};
        last_ = p;
        return finish(p, false, geo, handles, r);
    }
    CanvasFrame release(PointF p) {
        // Cleared before begin, so both halves of the frame see the button as up and just
        // released.
        held_ = false;
        CanvasGeometry geo;
        auto handles = begin(p, true, geo);
        AreaResponse r;
        r.hovered = true;
        // Set only if a drag was under way, so a plain click ends without it.
        r.drag_stopped = dragging_;
        dragging_ = false;
        delta_ = {};
        CanvasFrame out = finish(p, true, geo, handles, r);
        // Cleared only after finish, because the release must still go to the item that was
        // pressed.
        target_ = kNone;
        return out;
    }
    void click(PointF p, bool double_click = false) {
        press(p, double_click);
        release(p);
    }
    // Presses the first point, drags through the others and releases at the last. It needs at
    // least one point; with exactly one it is a plain click.
    void drag_path(std::initializer_list<PointF> path) {
        auto it = path.begin();
        press(*it);
        for (++it; it != path.end(); ++it) drag(*it);
        release(*(path.end() - 1));
    }
    // A frame without any button: hovering, or a key press.
    CanvasFrame idle(PointF p, bool delete_pressed = false, bool focus_taken = false) {
        CanvasGeometry geo;
        auto handles = begin(p, false, geo);
        // The key and focus flags hold for this one frame and are cleared after finish, so a later
        // gesture does not see them.
        delete_ = delete_pressed;
        focus_ = focus_taken;
        AreaResponse r;
        r.hovered = true;
        target_ = kNone;
        // Hover uses the same search as press, so the cursor reported for a point belongs to the
        // item that a press there would take.
        for (size_t i = 0; i < handles.size() && target_ == kNone; ++i) {
            if (handles[i].sense.contains_with_edges(p)) target_ = int(i);
        }
        if (target_ == kNone && geo.image.contains_with_edges(p)) target_ = kCanvas;
        CanvasFrame out = finish(p, false, geo, handles, r);
        delete_ = focus_ = false;
        target_ = kNone;
        return out;
    }
    void set_shift(bool shift) { shift_ = shift; }
    CanvasGeometry geometry() const { return place_canvas_image(doc_, available_, ppp_); }
    std::vector<CanvasHandle> handles() const { return canvas_handles(doc_, geometry()); }

private:
    // Both are negative because values from 0 up are indices into the handle list.
    static constexpr int kNone = -2, kCanvas = -1;

    // First half of a frame. begin_canvas_frame gets the document and may settle its state, so the
    // handles are listed after it, from the geometry it returned.
    std::vector<CanvasHandle> begin(PointF p, bool released, CanvasGeometry& geo) {
        PointerInput pointer{origin_, p, held_, released};
        bool repaint = false;
        geo = begin_canvas_frame(doc_, available_, ppp_, pointer, repaint);
        return canvas_handles(doc_, geo);
    }
    // Second half of a frame: only the target gets the response, and the other items keep default
    // ones. target_ is an index from the press, so the handle list must keep its order and not
    // become shorter during a gesture.
    CanvasFrame finish(PointF p, bool released, const CanvasGeometry& geo, const std::vector<CanvasHandle>& handles,
                       AreaResponse r) {
        CanvasInput in;
        in.pointer = {origin_, p, held_, released};
        in.shift_held = shift_;
        in.delete_pressed = delete_;
        in.keyboard_focus_taken = focus_;
        in.drag_delta = delta_;
        in.handles.resize(handles.size());
        if (target_ == kCanvas) {
            in.canvas = r;
            in.canvas_pointer = p;
        } else if (target_ >= 0) {
            in.handles[size_t(target_)] = r;
        }
        return run_canvas_tools(doc_, geo, handles, in);
    }

    EditorDocument& doc_;
    RectF available_;
    float ppp_;
    // origin_ stays at the last press, also through idle frames, and last_ follows each drag to
    // give delta_.
    PointF origin_, last_, delta_;
    bool held_ = false, dragging_ = false, shift_ = false, delete_ = false, focus_ = false;
    int target_ = kNone;
};

// A 100 x 60 image shown at one point per pixel from (0, 0).
constexpr RectF kExact = box(0, 0, 100, 60);

std::vector<ImagePoint> points_of(const EditorDocument& doc, size_t i) { return doc.annotations.at(i)->points; }

// [SECTION] Placement

TEST(CanvasPlacement, ScreenshotsLieWhereCapturedFilesFillTheAreaCentred) {
    // The capture ignores the 10 x 10 area and divides its place by ppp: 300 / 1.5 = 200 and 500 /
    // 1.5 = 333.33. A file takes the smaller of the two ratios, min(800 / 100, 600 / 50) = 8, and
    // the 400 points of height are centred in 600, from 100 to 500. An empty area still gets a
    // scale of 0.01, so the image is 1 x 0.5 points around (5, 5) and never has size zero.
    struct Case {
        const char* name;
        bool capture;
        float ppp;
        RectF available;
        RectF want;
        float scale;
    } cases[] = {
        {"capture at ppp 1.5", true, 1.5f, box(0, 0, 10, 10), box(200, 266.6667f, 333.3333f, 333.3333f), 1 / 1.5f},
        {"small file enlarged", false, 1, box(0, 0, 800, 600), box(0, 100, 800, 500), 8},
        {"tall area", false, 1, box(10, 20, 110, 420), box(10, 195, 110, 245), 1},
        {"empty area", false, 2, box(5, 5, 5, 5), box(4.5f, 4.75f, 5.5f, 5.25f), 0.01f},
    };
    for (const Case& c : cases) {
        EditorDocument doc = c.capture ? capture_document(800, 600, {300, 400, 200, 100}) : file_document(100, 50);
        const CanvasGeometry g = place_canvas_image(doc, c.available, c.ppp);
        EXPECT_NEAR(g.scale, c.scale, 1e-4) << c.name;
        EXPECT_NEAR(g.image.x(), c.want.x(), 1e-3) << c.name;
        EXPECT_NEAR(g.image.y(), c.want.y(), 1e-3) << c.name;
        EXPECT_NEAR(g.image.right(), c.want.right(), 1e-3) << c.name;
        EXPECT_NEAR(g.image.bottom(), c.want.bottom(), 1e-3) << c.name;
    }
}

TEST(CanvasPlacement, PixelMappingClampsToTheEdgePixels) {
    EditorDocument doc = file_document(100, 50);
    const CanvasGeometry g = place_canvas_image(doc, box(0, 0, 800, 600), 1);  // scale 8 from y 100
    struct Case {
        PointF screen;
        ImagePoint pixel;
    } cases[] = {
        {{0, 100}, {0, 0}}, {{15.9f, 107.9f}, {1, 0}}, {{-50, 20}, {0, 0}}, {{900, 900}, {99, 49}}, {{799.9f, 499.9f}, {99, 49}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(g.pixel_at(c.screen), c.pixel) << c.screen.x << "," << c.screen.y;
    }
    // The way back gives the pixel's top-left corner: 2 * 8 = 16 and 100 + 3 * 8 = 124.
    EXPECT_EQ(g.screen_of({2, 3}).x, 16);
    EXPECT_EQ(g.screen_of({2, 3}).y, 124);
}

TEST(CanvasPlacement, RedFrameIsTwoPhysicalPixelsAndImageStripsLeaveThePreviewOut) {
    CanvasGeometry g;
    g.image = box(10, 20, 110, 70);
    g.ppp = 2;
    const auto bars = red_frame_bars(g);
    ASSERT_EQ(bars.size(), 4u);
    // Two physical pixels at ppp 2 are one point, so the top bar runs from y 20 to 21 and the bar
    // at index 3, on the right, from x 109 to 110.
    EXPECT_EQ(bars[0], box(10, 20, 110, 21));
    EXPECT_EQ(bars[3], box(109, 20, 110, 70));
    g.image = box(0, 0, 0.5f, 40);
    EXPECT_EQ(red_frame_bars(g)[0].bottom(), 0.5f);  // never thicker than the image

    // One strip for each side of the hole that has image left: a hole in the middle leaves four,
    // one in the top-left corner two, one that covers the image none. A hole may reach past the
    // image, as from -10 to 110, and then only the parts above and below remain.
    struct Case {
        RectF hole;
        size_t strips;
    } cases[] = {
        {box(20, 10, 40, 30), 4}, {box(0, 0, 40, 30), 2},    {box(0, 0, 100, 50), 0},
        {box(-10, 20, 110, 30), 2}, {box(60, 0, 100, 50), 1},
    };
    const RectF r = box(0, 0, 100, 50);
    for (const Case& c : cases) {
        const auto strips = image_strips_around(r, c.hole);
        EXPECT_EQ(strips.size(), c.strips) << c.hole.x() << "," << c.hole.y();
        float area = 0;
        for (const ImageStrip& s : strips) {
            area += s.screen.width() * s.screen.height();
            // Texture coordinates are the screen position divided by the image's 100 x 50 points,
            // so each strip shows its own part of the picture without shifting it.
            EXPECT_NEAR(s.uv.x(), s.screen.x() / 100, 1e-6);
            EXPECT_NEAR(s.uv.bottom(), s.screen.bottom() / 50, 1e-6);
        }
        // The part of the hole on the image. With the strips it must add up to 100 * 50 = 5000,
        // which rules out both gaps and overlaps of unequal size.
        const RectF q = box(std::max(c.hole.x(), 0.f), std::max(c.hole.y(), 0.f), std::min(c.hole.right(), 100.f),
                            std::min(c.hole.bottom(), 50.f));
        EXPECT_FLOAT_EQ(area + q.width() * q.height(), 5000) << "every pixel once";
    }
}

// [SECTION] Drawing tools

TEST(CanvasDrawing, DragStoresEveryVisitedPixelAndCommitsOnRelease) {
    EditorDocument doc = file_document(100, 60);
    doc.tool = Tool::Rectangle;
    CanvasDriver canvas(doc, kExact);
    canvas.press({10, 10});
    EXPECT_TRUE(doc.stroke.empty()) << "a press alone starts nothing";
    const CanvasFrame first = canvas.drag({50, 30});
    EXPECT_TRUE(first.show_preview);
    ASSERT_TRUE(doc.preview);
    // Padding 4 / 2 + 13 = 15 around the box (10, 10)-(50, 30), cut by the image.
    EXPECT_EQ(doc.preview->x0, 0);
    // Both ends count: columns 0 to 50 + 15 = 65 make 66, and rows 0 to 30 + 15 = 45 make 46.
    EXPECT_EQ(doc.preview->pixels.width, 66);
    EXPECT_EQ(doc.preview->pixels.height, 46);
    const uint64_t preview = doc.preview->generation;
    canvas.drag({50, 30});
    EXPECT_EQ(doc.preview->generation, preview) << "no new point, no new preview";
    canvas.drag({40, 20});
    EXPECT_NE(doc.preview->generation, preview);
    EXPECT_TRUE(doc.annotations.empty());
    canvas.release({40, 20});
    ASSERT_EQ(doc.annotations.size(), 1u);
    // The middle point is stored too, although the rectangle is drawn from the first and last
    // points only.
    EXPECT_EQ(points_of(doc, 0), (std::vector<ImagePoint>{{10, 10}, {50, 30}, {40, 20}}));
    EXPECT_FALSE(doc.preview);
    EXPECT_EQ(doc.undo.size(), 1u);
    // The final box is (10, 10)-(40, 20), so (40, 15) lies on its right edge. The earlier corner
    // (50, 30) left no trace there.
    EXPECT_EQ(doc.rendered->at(40, 15), drawing_color(doc.color)) << "the right edge ends at the last point";
}

TEST(CanvasDrawing, ShiftMakesLinesAndArrowsHorizontalOrVertical) {
    // The longer side decides. From (20, 20) to (50, 30) is 30 across and 10 down, so y goes back
    // to 20; to (30, 50) it is 10 and 30, so x does.
    struct Case {
        Tool tool;
        PointF to;
        ImagePoint want;
    } cases[] = {
        {Tool::Line, {50, 30}, {50, 20}},        {Tool::Line, {30, 50}, {20, 50}},
        {Tool::ArrowWide, {40, 40}, {40, 20}},   // a tie is horizontal
        {Tool::Rectangle, {50, 30}, {50, 30}},   // shapes are not constrained
    };
    for (const Case& c : cases) {
        EditorDocument doc = file_document(100, 60);
        doc.tool = c.tool;
        CanvasDriver canvas(doc, kExact);
        canvas.set_shift(true);
        canvas.drag_path({{20, 20}, c.to});
        ASSERT_EQ(doc.annotations.size(), 1u);
        EXPECT_EQ(doc.annotations[0]->points.back(), c.want) << int(c.tool);
    }
}

TEST(CanvasDrawing, StrokesStayOnTheImageAndClicksDrawNothing) {
    EditorDocument doc = file_document(100, 60);
    doc.tool = Tool::Pen;
    CanvasDriver canvas(doc, kExact);
    // (130, 80) and (150, 90) are both outside and clamp to (99, 59). The second adds no point
    // because it is the same pixel as the one before.
    canvas.drag_path({{90, 50}, {130, 80}, {150, 90}});
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(points_of(doc, 0), (std::vector<ImagePoint>{{90, 50}, {99, 59}})) << "the edge pixel once";

    // A click with a drawing tool leaves neither an annotation nor an undo step.
    canvas.click({30, 30});
    EXPECT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.undo.size(), 1u);
}

TEST(CanvasDrawing, OutlineToolsShowVectorDraftsInsteadOfPixels) {
    struct Case {
        Tool tool;
        bool box;
        size_t path;
    } cases[] = {{Tool::Blur, true, 0}, {Tool::Crop, true, 0}, {Tool::Removal, false, 3}};
    for (const Case& c : cases) {
        EditorDocument doc = file_document(100, 60);
        doc.tool = c.tool;
        doc.line_width = 6;
        CanvasDriver canvas(doc, box(0, 0, 200, 120));  // scale 2
        canvas.press({80, 60});
        // A detour that a box must ignore: taking in all points would stretch it to x 20 and y
        // 100. The path tool keeps it as one of its three points.
        canvas.drag({20, 100});
        const CanvasFrame f = canvas.drag({40, 20});
        EXPECT_FALSE(doc.preview) << int(c.tool);
        EXPECT_EQ(f.draft_box.has_value(), c.box);
        if (c.box) {
            EXPECT_EQ(*f.draft_box, box(40, 20, 80, 60)) << "first and last point";
        }
        EXPECT_EQ(f.draft_path.size(), c.path);
        // The line width of 6 pixels is given in screen points, 6 * 2 = 12, to match the enlarged
        // image.
        EXPECT_EQ(f.draft_width, 12);
    }
}

TEST(CanvasDrawing, CropDragCutsTheImage) {
    EditorDocument doc = file_document(100, 60);
    doc.tool = Tool::Crop;
    CanvasDriver canvas(doc, kExact);
    canvas.drag_path({{10, 10}, {30, 40}});
    // The pixels at both ends belong to the crop, so 10 to 30 is 21 wide and 10 to 40 is 31 high.
    EXPECT_EQ(doc.crop, (CropRect{10, 10, 21, 31}));
    EXPECT_EQ(doc.rendered->width, 21);
}

// [SECTION] Click tools

TEST(CanvasClicks, BadgesAndSmileysArePlacedByAClick) {
    EditorDocument doc = file_document(100, 60);
    doc.tool = Tool::Numbering;
    CanvasDriver canvas(doc, kExact);
    canvas.click({20, 20});
    canvas.click({50, 20});
    doc.tool = Tool::SmileyWink;
    canvas.click({70, 40});
    canvas.click({300, 40});  // off the image: not the canvas's click
    ASSERT_EQ(doc.annotations.size(), 3u);
    EXPECT_EQ(doc.annotations[0]->number, 1);
    EXPECT_EQ(doc.annotations[1]->number, 2);
    EXPECT_EQ(doc.annotations[2]->kind, Tool::SmileyWink);
    EXPECT_EQ(points_of(doc, 2), (std::vector<ImagePoint>{{70, 40}}));
    // The smiley takes no number, so only the two badges moved the counter on.
    EXPECT_EQ(doc.next_number, 3);
}

TEST(CanvasClicks, TextToolOpensTheEditorWhichStaysUntilApplied) {
    EditorDocument doc = file_document(100, 60, true);
    doc.tool = Tool::Text;
    doc.text_buffer = "old";
    CanvasDriver canvas(doc, kExact);
    EXPECT_EQ(canvas.idle({30, 30}).cursor, CanvasCursor::Text);
    canvas.click({30, 20});
    EXPECT_TRUE(doc.text_edit.open);
    EXPECT_TRUE(doc.text_edit.focus_request);
    EXPECT_EQ(doc.text_edit.anchor, (ImagePoint{30, 20}));
    EXPECT_TRUE(doc.text_buffer.empty());
    doc.text_buffer = "Привет";
    // An open editor keeps its anchor and buffer when the canvas is clicked. At this level only
    // apply_text_editor closes it, and with both flags false it leaves the editor open.
    canvas.click({70, 40});
    EXPECT_EQ(doc.text_edit.anchor, (ImagePoint{30, 20})) << "the editor does not move";
    EXPECT_EQ(doc.text_buffer, "Привет");

    apply_text_editor(doc, false, false);
    EXPECT_TRUE(doc.text_edit.open);
    apply_text_editor(doc, true, false);
    EXPECT_FALSE(doc.text_edit.open);
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.annotations[0]->text, "Привет");
    EXPECT_EQ(doc.annotations[0]->kind, Tool::Text);
    EXPECT_EQ(doc.tool, Tool::Text);
}

TEST(CanvasClicks, CancelledOrFontlessTextStoresNothing) {
    // In the last case both flags are set and cancelling wins. The tool must stay Line in each
    // case, because the editor can be closed while another tool is chosen.
    struct Case {
        bool font, applied, cancelled;
    } cases[] = {{true, false, true}, {false, true, false}, {true, true, true}};
    for (const Case& c : cases) {
        EditorDocument doc = file_document(100, 60, c.font);
        doc.tool = Tool::Line;
        doc.text_edit = {true, {5, 5}, false, std::nullopt};
        doc.text_buffer = "abc";
        apply_text_editor(doc, c.applied, c.cancelled);
        EXPECT_FALSE(doc.text_edit.open);
        EXPECT_TRUE(doc.annotations.empty());
        EXPECT_TRUE(doc.undo.empty());
        EXPECT_EQ(doc.tool, Tool::Line);
    }
}

// [SECTION] Selection

EditorDocument with_two_rectangles() {
    EditorDocument doc = file_document(100, 60);
    doc.tool = Tool::Rectangle;
    doc.stroke = {{10, 10}, {40, 30}};
    commit_stroke(doc);
    doc.stroke = {{30, 20}, {60, 50}};
    commit_stroke(doc);
    doc.tool = Tool::Select;
    return doc;
}

TEST(CanvasSelection, ClicksPickTheTopmostBoxOrNothing) {
    struct Case {
        PointF at;
        std::optional<size_t> want;
    } cases[] = {
        {{35, 25}, 1}, {{15, 15}, 0}, {{6, 6}, 0} /* padding of 4 */, {{2, 50}, std::nullopt}, {{80, 10}, std::nullopt},
        {{64, 54}, 1} /* edge included */,
    };
    for (const Case& c : cases) {
        EditorDocument doc = with_two_rectangles();
        // Starts with the first rectangle selected, so an empty result shows that the click
        // cleared the selection.
        doc.selection = 0;
        CanvasDriver canvas(doc, kExact);
        canvas.click(c.at);
        EXPECT_EQ(doc.selection, c.want) << c.at.x << "," << c.at.y;
    }
}

TEST(CanvasSelection, MovesRoundEachFrameAndStopAtTheImageEdge) {
    // The movement of each frame is rounded to whole pixels and no remainder is carried over: 10.4
    // moves by 10, while four steps of 0.4 move nothing. The whole object stays on the image:
    // downwards the last point stops at row 59, 29 below its 30, which puts the first at 10 + 29 =
    // 39.
    struct Case {
        const char* name;
        std::vector<PointF> path;  // from (15, 15), on the first rectangle
        ImagePoint first;
    } cases[] = {
        {"10.4 in one frame", {{25.4f, 15}}, {20, 10}},
        {"0.4 a frame", {{15.4f, 15}, {15.8f, 15}, {16.2f, 15}, {16.6f, 15}}, {10, 10}},
        {"past the left edge", {{-30, 15}, {-60, 15}}, {0, 10}},
        {"past the bottom", {{15, 200}}, {10, 39}},
    };
    for (const Case& c : cases) {
        EditorDocument doc = with_two_rectangles();
        CanvasDriver canvas(doc, kExact);
        canvas.press({15, 15});
        CanvasFrame f;
        for (PointF p : c.path) f = canvas.drag(p);
        ASSERT_TRUE(f.selection_outline) << c.name;
        canvas.release(c.path.back());
        EXPECT_EQ(doc.selection, 0u) << c.name;
        EXPECT_EQ(points_of(doc, 0).front(), c.first) << c.name;
        // Two steps for the rectangles and one for the drag, however many frames it took, and also
        // when rounding left the object where it was.
        EXPECT_EQ(doc.undo.size(), 3u) << c.name;
    }
}

TEST(CanvasSelection, DeleteRemovesTheSelectionUnlessAFieldHasTheKeyboard) {
    EditorDocument doc = with_two_rectangles();
    CanvasDriver canvas(doc, kExact);
    canvas.click({15, 15});
    // Delete with the keyboard taken by a field: the key is the field's and the selected object
    // stays.
    canvas.idle({90, 50}, true, true);
    EXPECT_EQ(doc.annotations.size(), 2u);
    canvas.idle({90, 50}, true, false);
    ASSERT_EQ(doc.annotations.size(), 1u);
    // The second rectangle has moved up to index 0, so an index kept from before the deletion
    // would now name the wrong object. The selection is cleared for that reason among others.
    EXPECT_EQ(points_of(doc, 0).front(), (ImagePoint{30, 20}));
    EXPECT_FALSE(doc.selection);
    undo_last_change(doc);
    EXPECT_EQ(doc.annotations.size(), 2u);
}

TEST(CanvasSelection, CornerHandlesResizeByClampedFactors) {
    // The corner opposite, (6, 6), stays fixed and the points are scaled from it. Dragging x from
    // 44 to 82 gives 76 / 38 = 2, so 10 becomes 6 + 4 * 2 = 14 and 40 becomes 74. A factor of 0.1
    // gives 6.4 and 9.4, rounded to 6 and 9. At x 500 the pointer is held at 100, and 94 / 38 puts
    // the points at 16 and 90.
    struct Case {
        const char* name;
        PointF to;
        ImagePoint first, last;
    } cases[] = {
        // Box (6, 6)-(44, 34), padding included; the bottom-right corner dragged.
        {"double width", {82, 34}, {14, 10}, {74, 30}},
        {"past the opposite corner", {0, 0}, {6, 6}, {9, 8}},  // factor 0.1 both ways
        {"pointer held inside the image", {500, 34}, {16, 10}, {90, 30}},
    };
    for (const Case& c : cases) {
        EditorDocument doc = with_two_rectangles();
        CanvasDriver canvas(doc, kExact);
        canvas.click({15, 15});
        const auto handles = canvas.handles();
        ASSERT_EQ(handles[2].kind, HandleKind::ObjectCorner);
        EXPECT_EQ(handles[2].sense, box(38.5f, 28.5f, 49.5f, 39.5f));
        EXPECT_EQ(canvas.idle({44, 34}).cursor, CanvasCursor::ResizeNwse);
        // This point is also inside the second rectangle's box, but the handle takes the press, so
        // the selection does not change.
        canvas.press({44, 34});
        const CanvasFrame f = canvas.drag(c.to);
        ASSERT_TRUE(f.resize_outline) << c.name;
        canvas.release(c.to);
        EXPECT_FALSE(doc.resize_drag);
        EXPECT_EQ(points_of(doc, 0).front(), c.first) << c.name;
        EXPECT_EQ(points_of(doc, 0).back(), c.last) << c.name;
    }
}

TEST(CanvasSelection, TextFollowsTheVerticalFactorWithItsSize) {
    // Higher than the usual 60 pixels, so the bottom edge can be dragged to 93 without being held
    // at the image's edge.
    EditorDocument doc = file_document(100, 120);
    doc.tool = Tool::SmileyHappy;
    doc.line_width = 4;
    doc.stroke = {{50, 30}};
    commit_stroke(doc);
    doc.tool = Tool::Select;
    CanvasDriver canvas(doc, box(0, 0, 100, 120));
    canvas.click({50, 30});
    ASSERT_EQ(doc.selection, 0u);
    // Box 50 ± 21 each way: (29, 9)-(71, 51); dragging the bottom edge to 93 doubles it.
    const auto handles = canvas.handles();
    EXPECT_EQ(handles[2].mark, box(68, 48, 74, 54));
    canvas.press({71, 51});
    // Only y changes: the height goes from 42 to 84 while the width keeps a factor of 1.
    canvas.drag({71, 93});
    canvas.release({71, 93});
    // The width goes from 4 to 15 and not to 8, because the drawn size is not in proportion to
    // line_width. The stored width is the one that fits the doubled box.
    EXPECT_EQ(doc.annotations[0]->line_width, 15u);
}

TEST(CanvasSelection, DoubleClicksReopenTextsAndBadgeNumbers) {
    EditorDocument doc = file_document(100, 60, true);
    doc.tool = Tool::Numbering;
    doc.stroke = {{20, 20}};
    commit_stroke(doc);
    doc.tool = Tool::Text;
    doc.text_buffer = "ab";
    doc.stroke = {{60, 10}};
    commit_stroke(doc);
    doc.tool = Tool::Select;
    // Emptied so that the "ab" found later can only have come from the stored annotation.
    doc.text_buffer.clear();
    CanvasDriver canvas(doc, kExact);

    canvas.click({20, 20});
    canvas.click({20, 20}, true);
    ASSERT_TRUE(doc.number_edit.open);
    EXPECT_EQ(doc.number_edit.number, 1);
    doc.number_edit.number = 7;
    apply_number_editor(doc, false, true);  // closed: no change
    EXPECT_EQ(doc.annotations[0]->number, 1);
    canvas.click({20, 20}, true);
    // Numbers are limited when applied: 5000 is stored as 999.
    doc.number_edit.number = 5000;
    apply_number_editor(doc, true, false);
    EXPECT_EQ(doc.annotations[0]->number, 999);
    EXPECT_FALSE(doc.number_edit.open);

    canvas.click({62, 12});
    canvas.click({62, 12}, true);
    ASSERT_TRUE(doc.text_edit.open);
    EXPECT_EQ(doc.text_edit.annotation, 1u);
    EXPECT_EQ(doc.text_buffer, "ab");
    doc.text_buffer = "abc";
    apply_text_editor(doc, true, false);
    EXPECT_EQ(doc.annotations[1]->text, "abc");
    EXPECT_EQ(doc.annotations[1]->points, (std::vector<ImagePoint>{{60, 10}})) << "stays where it was";
    // Editing a stored text is one undo step, and undoing it brings back the old wording without
    // removing the annotation.
    undo_last_change(doc);
    EXPECT_EQ(doc.annotations[1]->text, "ab");
}

TEST(CanvasSelection, StaleEditorIndicesCloseWithoutChange) {
    EditorDocument doc = with_two_rectangles();
    // The editors keep an index, which may name a different object or none by the time they are
    // applied. Index 1 is of the wrong kind here, and 5 is past the end of the two annotations.
    // Both editors must close, and the undo list stays at the two steps from the setup.
    doc.number_edit = {true, 1, 4};  // a rectangle, not a badge
    apply_number_editor(doc, true, false);
    doc.text_edit = {true, {0, 0}, false, 5};
    doc.text_buffer = "x";
    apply_text_editor(doc, true, false);
    EXPECT_FALSE(doc.number_edit.open);
    EXPECT_FALSE(doc.text_edit.open);
    EXPECT_EQ(doc.undo.size(), 2u);
}

// [SECTION] Frame handles

TEST(CanvasFrameHandles, ScreenshotCropFollowsTheHandles) {
    // At ppp 1 the crop lies at (100, 60)-(150, 100) on screen. An edge moves alone and stops one
    // pixel short of the opposite one: the left edge dragged by 200 stops at 149 with width 1.
    // Outwards it stops at the capture, so the right edge reaches 200. Handle 8 moves the crop and
    // keeps its size of 50 x 40.
    struct Case {
        const char* name;
        size_t handle;  // in the order of the nine directions
        PointF by;
        CropRect want;
    } cases[] = {
        {"left edge out", 3, {-30, 0}, {70, 60, 80, 40}},
        {"left edge past the right", 3, {200, 0}, {149, 60, 1, 40}},
        {"right edge past the image", 4, {500, 0}, {100, 60, 100, 40}},
        {"top-left corner", 0, {-10, -20}, {90, 40, 60, 60}},
        {"move past the top-left", 8, {-500, -500}, {0, 0, 50, 40}},
        {"bottom edge in", 6, {0, -50}, {100, 60, 50, 1}},
    };
    for (const Case& c : cases) {
        EditorDocument doc = capture_document(200, 150, {100, 60, 50, 40});
        CanvasDriver canvas(doc, box(0, 0, 10, 10));
        const auto handles = canvas.handles();
        ASSERT_EQ(handles.size(), 9u);
        const RectF s = handles[c.handle].sense;
        const PointF start{(s.x() + s.right()) / 2, (s.y() + s.bottom()) / 2};
        canvas.press(start);
        EXPECT_TRUE(canvas.drag({start.x + c.by.x, start.y + c.by.y}).red_frame) << "the drag starts after the frame";
        // The same point again, because the first drag frame still shows the frame as it was
        // before the drag. From the second on, the red frame and handles are hidden.
        const CanvasFrame dragging = canvas.drag({start.x + c.by.x, start.y + c.by.y});
        EXPECT_FALSE(dragging.red_frame) << c.name;
        EXPECT_FALSE(dragging.frame_handles) << c.name;
        EXPECT_EQ(doc.frame_preview, c.want) << c.name;
        canvas.release({start.x + c.by.x, start.y + c.by.y});
        // During the drag the new rectangle is only in frame_preview; the crop takes it over on
        // release, as a single undo step.
        EXPECT_EQ(doc.crop, c.want) << c.name;
        EXPECT_FALSE(doc.frame_drag);
        EXPECT_EQ(doc.undo.size(), 1u) << c.name;
    }
}

TEST(CanvasFrameHandles, WideningACropShowsCapturedPixelsAndAReturnStoresNothing) {
    EditorDocument doc = capture_document(200, 150, {0, 0, 200, 150});
    // A copy from before the crop, to compare with what becomes visible when the crop is widened.
    const RgbaBitmap captured = doc.base;
    doc.tool = Tool::Crop;
    CanvasDriver canvas(doc, box(0, 0, 10, 10), 2);  // scale 0.5
    canvas.drag_path({{20, 10}, {40, 30}});      // pixels (40, 20)-(80, 60)
    ASSERT_EQ(doc.crop, (CropRect{40, 20, 41, 41}));
    const RectF left = canvas.handles()[3].sense;
    const PointF start{(left.x() + left.right()) / 2, (left.y() + left.bottom()) / 2};
    // At scale 0.5, 15 points to the left are 30 pixels: x goes from 40 to 10 and the width from
    // 41 to 71.
    canvas.drag_path({start, {start.x - 15, start.y}});  // 30 physical pixels
    EXPECT_EQ(doc.crop, (CropRect{10, 20, 71, 41}));
    EXPECT_EQ(doc.rendered->at(0, 0), captured.at(10, 20));

    const size_t steps = doc.undo.size();
    const RectF top = canvas.handles()[1].sense;
    const PointF t{(top.x() + top.right()) / 2, (top.y() + top.bottom()) / 2};
    canvas.press(t);
    canvas.drag({t.x, t.y + 20});
    // The release itself goes back to the starting point, so its position counts and not that of
    // the last drag. An unchanged crop adds no undo step.
    canvas.release(t);
    EXPECT_EQ(doc.undo.size(), steps);
    EXPECT_EQ(doc.crop, (CropRect{10, 20, 71, 41}));
}

TEST(CanvasFrameHandles, FileHandlesMoveAndResizeTheWindowNeverTheCrop) {
    // Both tables follow the handle order: top row, left and right, bottom row, then the move
    // handle. Opposite corners share a cursor, as do opposite edges.
    const WindowDragKind want[9] = {WindowDragKind::TopLeft, WindowDragKind::Top,     WindowDragKind::TopRight,
                                WindowDragKind::Left,      WindowDragKind::Right,      WindowDragKind::BottomLeft,
                                WindowDragKind::Bottom,     WindowDragKind::BottomRight, WindowDragKind::Move};
    const CanvasCursor cursors[9] = {CanvasCursor::ResizeNwse,     CanvasCursor::ResizeVertical, CanvasCursor::ResizeNesw,
                                     CanvasCursor::ResizeHorizontal, CanvasCursor::ResizeHorizontal, CanvasCursor::ResizeNesw,
                                     CanvasCursor::ResizeVertical, CanvasCursor::ResizeNwse,     CanvasCursor::Grab};
    EditorDocument doc = file_document(100, 60);
    CanvasDriver canvas(doc, box(0, 50, 100, 110));
    const auto handles = canvas.handles();
    ASSERT_EQ(handles.size(), 9u);
    // The move handle lies above the image, which starts at y 50, and is a little wider than it.
    // The corner mark is 8 points across and centred on (0, 50).
    EXPECT_EQ(handles[8].sense, box(-5, 18, 105, 44));
    EXPECT_EQ(handles[0].mark, box(-4, 46, 4, 54));
    // The list made before the loop stays valid for all nine gestures, because dragging a file's
    // handle changes neither the crop nor the placement. The window drag is only reported in the
    // result, and carrying it out is left to the caller.
    for (size_t i = 0; i < 9; ++i) {
        const RectF s = handles[i].sense;
        const PointF p{(s.x() + s.right()) / 2, (s.y() + s.bottom()) / 2};
        EXPECT_EQ(canvas.idle(p).cursor, cursors[i]) << i;
        canvas.press(p);
        const CanvasFrame f = canvas.drag({p.x + 20, p.y + 20});
        EXPECT_EQ(f.window_drag, want[i]) << i;
        canvas.release({p.x + 20, p.y + 20});
        EXPECT_EQ(doc.crop, (CropRect{0, 0, 100, 60}));
    }
    EXPECT_TRUE(doc.undo.empty());
}

}  // namespace
}  // namespace zelmot
