#include <gtest/gtest.h>

#include "editor/annotation.h"
#include "editor/editor_document.h"
#include "editor/window/editor_document_ops.h"

namespace zelmot {
namespace {

TEST(EditorDocumentOps, SettingsGoIntoANewDocument) {
    struct Case {
        uint32_t width_in, width_out;
        const char* color;
        Rgba8 color_out;
        const char* tool;
        Tool tool_out;
    } cases[] = {
        {0, 1, "#00FF00", {0, 255, 0, 255}, "pen", Tool::Pen},
        {3, 3, "red", {255, 0, 0, 255}, "no-such-tool", Tool::ArrowNormal},
        {40, 28, "not a colour", kDefaultColor, "arrow", Tool::ArrowNormal},
    };
    EditorDocumentOps ops;
    for (const Case& c : cases) {
        auto doc = ops.from_file(RgbaBitmap(8, 8, {1, 1, 1, 255}));
        ASSERT_TRUE(doc) << doc.error();
        Settings s = make_default_settings();
        s.line_width = c.width_in;
        s.color = c.color;
        s.last_tool = c.tool;
        ops.apply_settings(**doc, s);
        EXPECT_EQ((*doc)->line_width, c.width_out);
        EXPECT_EQ((*doc)->color, c.color_out) << c.color;
        EXPECT_EQ((*doc)->tool, c.tool_out) << c.tool;
        EXPECT_FALSE(ops.capture_area(**doc));
    }
}

TEST(EditorDocumentOps, CaptureKeepsItsAreaAndAnEmptySelectionIsAnError) {
    EditorDocumentOps ops;
    const ScreenRect area{-100, 20, 64, 48};
    auto doc = ops.from_capture(RgbaBitmap(64, 48, {5, 6, 7, 255}), {8, 4, 10, 12}, area);
    ASSERT_TRUE(doc) << doc.error();
    EXPECT_EQ(ops.capture_area(**doc), std::optional(area));
    const RgbaBitmap image = ops.rendered_image(**doc);
    EXPECT_EQ(image.width, 10);
    EXPECT_EQ(image.height, 12);
    EXPECT_FALSE(ops.from_capture(RgbaBitmap(64, 48), {100, 100, 10, 10}, area));
    EXPECT_FALSE(ops.from_file(RgbaBitmap{}));
}

}  // namespace
}  // namespace zelmot
