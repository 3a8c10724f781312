/*
 * Builds editor documents from bitmaps, feeds them strokes and reads their fields back. A test
 * puts a tool and a stroke into the document, commit_stroke turns the pair into an annotation, a
 * crop or nothing, and undo, redo, clear and recolour then work on the result. Strokes count in
 * pixels of the rendered, cropped image, while stored points and crops count in pixels of the
 * base. Expected images are cut from the base or drawn again in the test, so no golden files are
 * needed. The document looks for its font while it is being made, so WINDIR is set or unset before
 * that.
 */
#include <gtest/gtest.h>

#include <random>

#include "editor/annotation_render.h"
#include "editor/editor_document.h"
#include "base/platform.h"
#include "support/scene.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

constexpr Rgba8 kBlue{20, 60, 230, 255};

// Random colours make a crop that is off by one pixel show up as a difference. The seed is fixed
// and std::mt19937 gives the same sequence everywhere, so two calls with the same size and seed
// return equal bitmaps. Each fourth byte, the alpha, is 255 and takes no number from the
// generator.
RgbaBitmap noise(int32_t w, int32_t h, uint32_t seed = 1) {
    std::mt19937 rng(seed);
    RgbaBitmap b(w, h);
    for (size_t i = 0; i < b.pixels.size(); ++i) b.pixels[i] = (i % 4 == 3) ? 255 : uint8_t(rng());
    return b;
}

// A document without a system font unless the test gives it one.
EditorDocument file_document(int32_t w = 60, int32_t h = 40) {
    // Has to stand before the document is made, because the font is looked up during that call.
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    auto doc = make_document_from_file(noise(w, h));
    // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns a
    // document.
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

// Commits one finished drag. Colour, font and text buffer are read from the document at commit
// time, so a test sets them before this call. The tool stays selected afterwards, which matters to
// recolor_selected.
void draw_stroke(EditorDocument& doc, Tool tool, std::vector<ImagePoint> stroke) {
    doc.tool = tool;
    doc.stroke = std::move(stroke);
    commit_stroke(doc);
}

TEST(ToolTable, LabelsIdsAndThePersistedOrder) {
    EXPECT_EQ(tool_info(Tool::Pen).label, "Карандаш");
    EXPECT_EQ(tool_info(Tool::ArrowWide).label, "Широкая стрелка");
    EXPECT_EQ(tool_info(Tool::ArrowWide).arrow_style, "Широкая");
    EXPECT_EQ(tool_info(Tool::Ellipse).settings_id, "circle");
    EXPECT_EQ(tool_info(Tool::SmileySurprised).settings_id, "smiley_surprised");
    // The table is in enum order: the entry at position i must describe the tool with value i.
    for (size_t i = 0; i < kToolCount; ++i) EXPECT_EQ(size_t(kTools[i].tool), i);

    const auto& rows = tool_settings_table();
    // The settings rows keep an order of their own: values 2 to 6 come first, then 0 and 1, and
    // from row 7 on row and value agree again.
    const Tool order[] = {Tool(2), Tool(3), Tool(4), Tool(5), Tool(6), Tool(0), Tool(1)};
    for (size_t i = 0; i < 7; ++i) EXPECT_EQ(rows[i].tool, order[i]) << i;
    for (size_t i = 7; i < kToolCount; ++i) EXPECT_EQ(size_t(rows[i].tool), i) << i;

    struct Case {
        const char* last_tool;
        const char* style;
        Tool tool;
    } cases[] = {
        {"arrow", "Широкая", Tool::ArrowWide},   {"arrow", "широкая", Tool::ArrowNormal},
        {"arrow", "Полая", Tool::ArrowHollow},   {"pen", "Широкая", Tool::Pen},
        {"arrow", "", Tool::ArrowNormal},        {"nonsense", "", Tool::ArrowNormal},
        {"Pen", "", Tool::ArrowNormal},          {"crop", "", Tool::Crop},
        {"numbers", "Обычная", Tool::Numbering},
    };
    // The style counts only beside "arrow": "pen" with "Широкая" is still the pen. Both strings
    // match by exact case, so "широкая" and "Pen" are unknown, and whatever is unknown falls back
    // to the normal arrow.
    for (const Case& c : cases) EXPECT_EQ(tool_from_settings(c.last_tool, c.style), c.tool) << c.last_tool;
}

// A selection is cut at the edges of the capture, not moved inside it. {50, 30, 40, 40} on 60x40
// keeps 10x10, and {-5, -3, 10, 10} ends at 5 and 7, so it becomes {0, 0, 5, 7}. If nothing is
// left, the result is an error with a message.
TEST(Building, FromACaptureClampsTheSelectionAndRefusesAnEmptyOne) {
    struct Case {
        const char* name;
        ScreenRect selection;
        bool ok;
        CropRect crop;
    } cases[] = {
        {"inside", {10, 5, 30, 20}, true, {10, 5, 30, 20}},
        {"past the right and bottom", {50, 30, 40, 40}, true, {50, 30, 10, 10}},
        {"before the left and top", {-5, -3, 10, 10}, true, {0, 0, 5, 7}},
        {"whole", {0, 0, 60, 40}, true, {0, 0, 60, 40}},
        {"beyond the capture", {70, 10, 5, 5}, false, {}},
        {"no width", {10, 10, 0, 5}, false, {}},
        {"negative size", {10, 10, -5, 5}, false, {}},
    };
    const RgbaBitmap capture = noise(60, 40);
    // The area begins at x -1920, yet the expected crops have no such offset: selections are
    // relative to the capture, and the area is only stored.
    const ScreenRect area{-1920, 0, 60, 40};
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    for (const Case& c : cases) {
        auto doc = make_document_from_capture(capture, c.selection, area);
        ASSERT_EQ(bool(doc), c.ok) << c.name;
        if (!doc) {
            EXPECT_FALSE(doc.error().empty());
            continue;
        }
        EXPECT_EQ(doc->crop, c.crop) << c.name;
        EXPECT_EQ(*doc->rendered, sub_image(capture, c.crop.x(), c.crop.y(), c.crop.width(), c.crop.height())) << c.name;
        EXPECT_EQ(doc->base, capture);
        EXPECT_EQ(doc->capture_area, area);
    }
    // An empty capture is refused even when the selection itself has a size.
    EXPECT_FALSE(make_document_from_capture(RgbaBitmap(), {0, 0, 10, 10}, area));
}

TEST(Building, FromAFileAndTheDefaults) {
    const EditorDocument doc = file_document(33, 21);
    EXPECT_EQ(*doc.rendered, doc.base);
    EXPECT_EQ(doc.crop, (CropRect{0, 0, 33, 21}));
    // Only a document made from a capture has an area on the screen.
    EXPECT_FALSE(doc.capture_area);
    EXPECT_EQ(doc.tool, Tool::ArrowNormal);
    EXPECT_EQ(doc.color, (Rgba8{240, 65, 65, 255}));
    EXPECT_EQ(doc.line_width, 4u);
    EXPECT_EQ(doc.blur_strength, 20.0f);
    EXPECT_EQ(doc.next_number, 1);
    EXPECT_TRUE(doc.annotations.empty() && doc.undo.empty() && doc.redo.empty() && doc.stroke.empty());
    EXPECT_FALSE(doc.font);
    // One side of zero is enough for a refusal, whatever the other side is.
    EXPECT_FALSE(make_document_from_file(RgbaBitmap(0, 7)));
}

// Prefers the font found through WINDIR and falls back to a DejaVu path common on Linux. An empty
// string means neither could be read, and the calling test then fails at its first assertion.
std::string font_bytes() {
    if (auto system = read_system_font()) return *system;
    auto dejavu = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return dejavu ? *dejavu : std::string();
}

// Reading and parsing are separate steps. read_system_font hands back whatever bytes the file
// holds, so it has a value for "not a font" as well; only the parse on making the document rejects
// them. The document is made in each case, with a null font when there is none to use.
TEST(Building, TheSystemFontComesFromTheWindowsFolder) {
    // Read before the loop points WINDIR at temporary folders, or the real system font would no
    // longer be found.
    const std::string bytes = font_bytes();
    ASSERT_FALSE(bytes.empty());
    struct Case {
        const char* name;
        std::optional<std::string> file;  // the content of Fonts/segoeui.ttf, none for no file
        bool font;
    } cases[] = {
        {"a font", bytes, true},
        {"no file", std::nullopt, false},
        {"not a font", std::string("definitely not a TrueType file"), false},
        {"cut short", bytes.substr(0, 11), false},
    };
    for (const Case& c : cases) {
        test::TempDir windows;
        std::filesystem::create_directories(windows.path() / "Fonts");
        if (c.file) {
            ASSERT_TRUE(write_whole_file(windows.path() / "Fonts" / "segoeui.ttf", *c.file));
        }
        // Declared after the folder, so it is destroyed first and WINDIR does not outlive the
        // directory it names.
        test::ScopedEnv env("WINDIR", windows.path());
        EXPECT_EQ(read_system_font().has_value(), c.file.has_value()) << c.name;
        auto doc = make_document_from_file(noise(4, 4));
        ASSERT_TRUE(doc);
        EXPECT_EQ(bool(doc->font), c.font) << c.name;
    }
    test::ScopedEnv unset("WINDIR", std::nullopt);
    EXPECT_FALSE(read_system_font());
}

TEST(Commit, DrawsAtOnceAndStoresBasePixels) {
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    auto made = make_document_from_capture(noise(80, 60), {20, 10, 40, 30}, {0, 0, 80, 60});
    ASSERT_TRUE(made);
    EditorDocument& doc = *made;
    // The test asks only that the generation differs after a commit, not by how much it moves.
    const uint64_t generation = doc.generation;
    const std::vector<ImagePoint> stroke = {{2, 3}, {9, 9}, {30, 20}};
    doc.color = kBlue;
    draw_stroke(doc, Tool::Rectangle, stroke);

    ASSERT_EQ(doc.annotations.size(), 1u);
    // Each point is shifted by the crop's origin of 20, 10: {2, 3} is stored as {22, 13} and {30,
    // 20} as {50, 30}.
    EXPECT_EQ(doc.annotations[0]->points, (std::vector<ImagePoint>{{22, 13}, {29, 19}, {50, 30}}));
    EXPECT_EQ(doc.annotations[0]->kind, Tool::Rectangle);
    EXPECT_EQ(doc.annotations[0]->color, kBlue);
    EXPECT_TRUE(doc.stroke.empty());
    EXPECT_EQ(doc.undo.size(), 1u);
    EXPECT_NE(doc.generation, generation);

    // The expected image is made without commit_stroke: cut the crop from the base, put the
    // stroke's own points back into a copy of the annotation, and draw it there. A rectangle has
    // no text, so a null font will do.
    RgbaBitmap want = sub_image(doc.base, 20, 10, 40, 30);
    Annotation drawn = *doc.annotations[0];
    drawn.points = stroke;
    render_annotations(drawn, want, nullptr);
    EXPECT_EQ(*doc.rendered, want);

    // Drawing at once and drawing everything again agree.
    const RgbaBitmap incremental = *doc.rendered;
    rerender_document(doc);
    EXPECT_EQ(*doc.rendered, incremental);
}

TEST(Commit, NothingIsStoredWithoutAStrokeOrAText) {
    EditorDocument doc = file_document();
    struct Case {
        const char* name;
        Tool tool;
        std::vector<ImagePoint> stroke;
        std::string text;
        bool font;
    } cases[] = {
        {"empty stroke", Tool::Line, {}, "", false},
        {"text with an empty buffer", Tool::Text, {{4, 4}}, "", true},
        {"text without a font", Tool::Text, {{4, 4}}, "abc", false},
        {"the select tool", Tool::Select, {{4, 4}}, "", false},
    };
    const FontPtr font = test::test_font();
    // All cases share one document, which works because none may change it. The unchanged
    // generation shows that a refused stroke does not count as a change either.
    for (const Case& c : cases) {
        doc.font = c.font ? font : nullptr;
        doc.text_buffer = c.text;
        const uint64_t generation = doc.generation;
        draw_stroke(doc, c.tool, c.stroke);
        EXPECT_TRUE(doc.annotations.empty()) << c.name;
        EXPECT_TRUE(doc.undo.empty()) << c.name;
        EXPECT_EQ(doc.generation, generation) << c.name;
    }
    // The same stroke with both a font and a text is stored, so the refusals above came from the
    // missing part and not from the stroke.
    doc.font = font;
    doc.text_buffer = "abc";
    draw_stroke(doc, Tool::Text, {{4, 4}});
    ASSERT_EQ(doc.annotations.size(), 1u);
    EXPECT_EQ(doc.annotations[0]->text, "abc");
}

TEST(Crop, MeasuredInRenderedPixelsAndUndone) {
    EditorDocument doc = file_document(100, 80);
    draw_stroke(doc, Tool::Crop, {{10, 20}, {50, 60}, {40, 30}});
    // Only the first and last points count, and both belong to the crop: 10 to 40 is 31 pixels
    // wide and 20 to 30 is 11 high. The middle point at 50, 60 has no effect.
    EXPECT_EQ(doc.crop, (CropRect{10, 20, 31, 11}));
    EXPECT_EQ(*doc.rendered, sub_image(doc.base, 10, 20, 31, 11));
    draw_stroke(doc, Tool::Crop, {{5, 4}, {5, 4}});
    // The stroke is relative to the current crop: 10 + 5 = 15 and 20 + 4 = 24.
    EXPECT_EQ(doc.crop, (CropRect{15, 24, 1, 1}));  // a drag ending where it began
    EXPECT_EQ(*doc.rendered, sub_image(doc.base, 15, 24, 1, 1));
    undo_last_change(doc);
    EXPECT_EQ(doc.crop, (CropRect{10, 20, 31, 11}));
    EXPECT_EQ(*doc.rendered, sub_image(doc.base, 10, 20, 31, 11));
    // A stroke reaching past the image gives a crop inside it.
    draw_stroke(doc, Tool::Crop, {{0, 0}, {500, 500}});
    // Cut at the edge of the 100x80 base: from 10, 20 there remain 90 columns and 60 rows.
    EXPECT_EQ(doc.crop, (CropRect{10, 20, 90, 60}));
    EXPECT_TRUE(doc.annotations.empty());
}

// Each change stores the state before it, and at most 48 states are kept. The 49th change pushes
// out the oldest, the empty document, so undoing everything stops at one annotation.
TEST(Undo, FortyNineChangesKeepFortyEightSteps) {
    EditorDocument doc = file_document();
    for (int i = 0; i < 49; ++i) draw_stroke(doc, Tool::Line, {{i, 1}, {i, 30}});
    EXPECT_EQ(doc.undo.size(), 48u);
    int undone = 0;
    while (!doc.undo.empty()) {
        undo_last_change(doc);
        ++undone;
    }
    EXPECT_EQ(undone, 48);
    EXPECT_EQ(doc.annotations.size(), 1u);  // the first change is out of reach
    EXPECT_EQ(doc.redo.size(), 48u);
    // With no steps left, undo changes nothing.
    undo_last_change(doc);
    EXPECT_EQ(doc.annotations.size(), 1u);
    for (int i = 0; i < 48; ++i) redo_last_change(doc);
    EXPECT_EQ(doc.annotations.size(), 49u);
    EXPECT_EQ(doc.undo.size(), 48u);
    EXPECT_TRUE(doc.redo.empty());
}

TEST(Undo, ANewChangeAfterUndoEmptiesRedoAndRedoRestoresExactly) {
    EditorDocument doc = file_document();
    draw_stroke(doc, Tool::Line, {{1, 1}, {20, 20}});
    draw_stroke(doc, Tool::Crop, {{2, 2}, {40, 30}});
    draw_stroke(doc, Tool::Numbering, {{10, 10}});
    const std::vector<AnnotationPtr> annotations = doc.annotations;
    const CropRect crop = doc.crop;
    const RgbaBitmap rendered = *doc.rendered;
    undo_last_change(doc);
    undo_last_change(doc);
    EXPECT_EQ(doc.redo.size(), 2u);
    redo_last_change(doc);
    redo_last_change(doc);
    // This compares pointers, so redo must bring back the very same records and not equal copies.
    EXPECT_EQ(doc.annotations, annotations);
    EXPECT_EQ(doc.crop, crop);
    EXPECT_EQ(doc.next_number, 2);
    EXPECT_EQ(*doc.rendered, rendered);

    // Leaves one step to redo, which the rectangle must then discard. The redo that follows finds
    // nothing, so the rectangle stays last.
    undo_last_change(doc);
    draw_stroke(doc, Tool::Rectangle, {{3, 3}, {9, 9}});
    EXPECT_TRUE(doc.redo.empty());
    redo_last_change(doc);
    EXPECT_EQ(doc.annotations.back()->kind, Tool::Rectangle);
}

// The next badge number is part of each undo state. Three badges make it 4, one undo takes it back
// to 3, clearing resets it to 1, and undoing the clear returns two badges and the 3.
TEST(Badges, NumbersFollowUndoAndClear) {
    EditorDocument doc = file_document();
    for (int i = 0; i < 3; ++i) draw_stroke(doc, Tool::Numbering, {{10 + 10 * i, 10}});
    ASSERT_EQ(doc.annotations.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(doc.annotations[size_t(i)]->number, i + 1);
    EXPECT_EQ(doc.next_number, 4);
    undo_last_change(doc);
    EXPECT_EQ(doc.next_number, 3);
    // The selection is an index into the annotations, so it has to be dropped when the list is
    // emptied.
    doc.selection = 1;
    clear_annotations(doc);
    EXPECT_TRUE(doc.annotations.empty());
    EXPECT_EQ(doc.next_number, 1);
    EXPECT_FALSE(doc.selection);
    EXPECT_EQ(*doc.rendered, doc.base);
    undo_last_change(doc);
    EXPECT_EQ(doc.annotations.size(), 2u);
    EXPECT_EQ(doc.next_number, 3);
    draw_stroke(doc, Tool::Line, {{1, 1}, {5, 5}});
    EXPECT_EQ(doc.next_number, 3);  // only badges count
}

// Undo states share annotation records with the document through pointers. Recolouring a shared
// record must therefore replace it with a changed copy, or the old colour would be lost from the
// history too.
TEST(Recolour, CopiesOnWriteAndIsOneUndoStep) {
    EditorDocument doc = file_document();
    draw_stroke(doc, Tool::FilledRectangle, {{5, 5}, {15, 15}});
    // Holds on to the original record, so that its colour can still be checked after the document
    // has moved to a copy.
    AnnotationPtr shared = doc.annotations[0];

    doc.tool = Tool::Line;  // not the select tool: only the document colour changes
    doc.selection = 0;
    recolor_selected(doc, kBlue);
    EXPECT_EQ(doc.color, kBlue);
    EXPECT_EQ(doc.annotations[0]->color, (Rgba8{240, 65, 65, 255}));
    EXPECT_EQ(doc.undo.size(), 1u);

    doc.tool = Tool::Select;
    recolor_selected(doc, kBlue);
    // One step for the stroke and one for the recolour. The earlier call added none, because the
    // select tool was not active.
    EXPECT_EQ(doc.undo.size(), 2u);
    EXPECT_EQ(doc.annotations[0]->color, kBlue);
    EXPECT_NE(doc.annotations[0], shared);  // the snapshot's record was left alone
    EXPECT_EQ(shared->color, (Rgba8{240, 65, 65, 255}));
    // The pixel at 10, 10 lies inside the rectangle from 5 to 15, so it shows the annotation's
    // colour and not the noise.
    EXPECT_EQ(doc.rendered->at(10, 10), kBlue);
    undo_last_change(doc);
    EXPECT_EQ(doc.rendered->at(10, 10), (Rgba8{240, 65, 65, 255}));

    doc.selection = 7;  // stale after some change
    recolor_selected(doc, kBlue);
    // Index 7 is past the only annotation, so the call adds no undo step to the one left for the
    // stroke.
    EXPECT_EQ(doc.undo.size(), 1u);

    // A record shared with nothing is changed in place.
    doc.undo.clear();
    doc.redo.clear();
    shared.reset();
    Annotation* before = doc.annotations[0].get();
    EXPECT_EQ(&annotation_for_edit(doc, 0), before);
}

}  // namespace
}  // namespace zelmot
