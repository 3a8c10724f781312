#include <gtest/gtest.h>

#include <set>

#include "editor/editor_document.h"
#include "editor/tool_palette.h"
#include "editor/tool_settings.h"
#include "icons/icon_set.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

// The environment guard is a local, so WINDIR is unset while the document is made and for no
// longer. EXPECT_TRUE is used because gtest's ASSERT macros cannot return from a function that
// yields a value.
EditorDocument small_document() {
    test::ScopedEnv no_windows("WINDIR", std::nullopt);
    auto doc = make_document_from_file(RgbaBitmap(8, 8, {1, 2, 3, 255}));
    EXPECT_TRUE(doc);
    return std::move(*doc);
}

TEST(ToolSettings, TheEditorOwnedKeysGoIntoANewDocument) {
    // The rows also fix the fallbacks. An arrow style is matched with its case, so a small first
    // letter gives the normal arrow, and an unknown tool id gives the normal arrow too. A style is
    // ignored for tools that are not arrows, and text that is not a colour gives kDefaultColor.
    struct Case {
        const char* last_tool;
        const char* arrow_style;
        Tool tool;
        // Widths are held to 1 to 28: 29 becomes 28 and 0 becomes 1.
        uint32_t width_in, width_out;
        const char* color;
        Rgba8 color_out;
    } cases[] = {
        {"arrow", "Широкая", Tool::ArrowWide, 3, 3, "#00FF00", {0, 255, 0, 255}},
        {"arrow", "широкая", Tool::ArrowNormal, 29, 28, "red", {255, 0, 0, 255}},
        {"pen", "Широкая", Tool::Pen, 0, 1, "not a colour", kDefaultColor},
        {"older-tool", "", Tool::ArrowNormal, 28, 28, "", kDefaultColor},
        {"select", "Полая", Tool::Select, 1, 1, "#0000ff", {0, 0, 255, 255}},
    };
    for (const Case& c : cases) {
        EditorDocument doc = small_document();
        Settings s = make_default_settings();
        s.last_tool = c.last_tool;
        s.arrow_style = c.arrow_style;
        s.line_width = c.width_in;
        s.color = c.color;
        apply_settings_to_document(doc, s);
        EXPECT_EQ(doc.tool, c.tool) << c.last_tool << " " << c.arrow_style;
        EXPECT_EQ(doc.line_width, c.width_out) << c.width_in;
        EXPECT_EQ(doc.color, c.color_out) << c.color;
    }
}

TEST(ToolSettings, TheUpdateDescribesToolStyleColourAndWidth) {
    // The text holds the straight colour, so each channel is divided by alpha again: 100 * 255 /
    // 200 = 127.5 rounds to 128, written 80. The alpha itself is not part of the text. The style
    // is empty for tools other than arrows.
    struct Case {
        Tool tool;
        Rgba8 color;  // premultiplied
        const char* tool_id;
        const char* arrow_style;
        const char* color_text;
    } cases[] = {
        {Tool::ArrowHollow, {255, 0, 0, 255}, "arrow", "Полая", "#FF0000"},
        {Tool::Pen, {100, 0, 0, 200}, "pen", "", "#800000"},
        {Tool::SmileyWink, {1, 2, 3, 0}, "smiley_wink", "", "#010203"},    // alpha 0: as stored
        {Tool::Crop, {200, 100, 50, 1}, "crop", "", "#FFFFFF"},            // clamped to 255
        {Tool::Ellipse, {128, 64, 0, 128}, "circle", "", "#FF8000"},
    };
    for (const Case& c : cases) {
        EditorDocument doc = small_document();
        doc.tool = c.tool;
        doc.color = c.color;
        doc.line_width = 17;
        const EditorSettingsUpdate u = make_editor_settings_update(doc);
        EXPECT_EQ(u, (EditorSettingsUpdate{c.tool_id, c.arrow_style, c.color_text, 17})) << int(c.tool);
    }
}

TEST(ToolSettings, EveryToolSurvivesTheRoundTrip) {
    for (const ToolInfo& t : kTools) {
        EditorDocument doc = small_document();
        doc.tool = t.tool;
        const EditorSettingsUpdate u = make_editor_settings_update(doc);
        Settings s = make_default_settings();
        s.last_tool = u.tool_id;
        if (!u.arrow_style.empty()) s.arrow_style = u.arrow_style;  // as the write-back keeps it
        // A second new document is used so that the tool found in it can have come only through
        // the settings.
        EditorDocument next = small_document();
        apply_settings_to_document(next, s);
        EXPECT_EQ(next.tool, t.tool) << t.label;
    }
}

TEST(ToolPalette, EveryGroupedToolOnceWithItsIconAndTheGroupsInOrder) {
    std::set<Tool> placed;
    std::vector<std::string_view> names;
    for (const PaletteItem& item : kPaletteItems) {
        // insert reports false for a tool that is already there, so a tool placed twice fails,
        // whether as a button of its own or inside a group.
        if (item.kind == PaletteItemKind::Tool) { EXPECT_TRUE(placed.insert(item.tool).second); }
        // The group pointer is read just for group items; buttons and separators end their turn
        // here.
        if (item.kind != PaletteItemKind::Group) continue;
        names.push_back(item.group->name);
        EXPECT_TRUE(group_holds(*item.group, item.group->default_variant)) << item.group->name;
        for (Tool t : item.group->variants) EXPECT_TRUE(placed.insert(t).second) << tool_info(t).label;
    }
    // Together with the duplicate checks, an equal count means that each tool appears exactly
    // once.
    EXPECT_EQ(placed.size(), kToolCount) << "every tool is reachable from the palette";
    EXPECT_EQ(names, (std::vector<std::string_view>{"Стрелки", "Фигуры", "Текст и нумерация", "Смайлики",
                                                    "Размытие и удаление", "Выбор и обрезка"}));
    EXPECT_EQ(kPaletteItems[2].kind, PaletteItemKind::Tool);
    EXPECT_EQ(kPaletteItems[6].kind, PaletteItemKind::Separator);
    for (const ToolInfo& t : kTools) EXPECT_NE(find_icon(t.icon), nullptr) << t.icon;
    // The two tools share one icon, so their labels have to tell them apart.
    EXPECT_EQ(tool_info(Tool::Crop).icon, tool_info(Tool::Select).icon);
    EXPECT_NE(tool_info(Tool::Crop).label, tool_info(Tool::Select).label);
}

TEST(ToolPalette, AGroupShowsTheCurrentToolElseTheRememberedVariantElseItsDefault) {
    const ToolGroup& arrows = kToolGroups[0];
    const ToolGroup& shapes = kToolGroups[1];
    const ToolGroup& select = kToolGroups[5];
    struct Case {
        const ToolGroup& group;
        Tool current;
        // A raw number, not a Tool, because a remembered value may be out of date: it can name a
        // tool of another group or, like 200, none at all. Both cases fall back to the group's
        // default.
        std::optional<uint8_t> remembered;
        Tool shown;
    } cases[] = {
        {arrows, Tool::ArrowWide, uint8_t(Tool::ArrowOpen), Tool::ArrowWide},
        {arrows, Tool::Pen, uint8_t(Tool::ArrowHollow), Tool::ArrowHollow},
        {shapes, Tool::Pen, std::nullopt, Tool::Line},
        {select, Tool::Text, std::nullopt, Tool::Select},
        {select, Tool::Text, uint8_t(Tool::Pen), Tool::Select},  // not one of the group's
        {select, Tool::Text, uint8_t(200), Tool::Select},        // not a tool at all
    };
    // The current tool wins if the group holds it: with ArrowWide in use, a remembered ArrowOpen
    // is not shown.
    for (const Case& c : cases) EXPECT_EQ(shown_variant(c.group, c.current, c.remembered), c.shown) << c.group.name;
}

TEST(ToolPalette, GroupColoursFollowActiveHighlightAndPress) {
    const Color32 idle = Color32::rgb(38, 52, 69), lit = Color32::rgb(55, 75, 97), accent = Color32::rgb(44, 115, 168);
    const Color32 idle_edge = Color32::rgb(99, 123, 150), lit_edge = Color32::rgb(156, 187, 218);
    struct Case {
        bool active, highlighted;
        // How far the two parts of the group button are pressed, from 0 to 1. The larger one sets
        // the fill, so 0.25 and 1 give the fully pressed colour.
        float pick, variants;
        // An active group takes the accent fill whether highlighted or not, while the bright edge
        // appears for either state.
        Color32 fill, edge;
    } cases[] = {
        {false, false, 0, 0, idle, idle_edge},
        {false, true, 0, 0, lit, lit_edge},
        {true, false, 0, 0, accent, lit_edge},
        {true, true, 0, 0, accent, lit_edge},
        {true, true, 0.25f, 1, button_body(accent, 0, 1), lit_edge},  // the larger press counts
        {false, true, 0.5f, 0, button_body(lit, 0, 0.5f), lit_edge},
    };
    for (const Case& c : cases) {
        const ToolGroupColors got = tool_group_colors(c.active, c.highlighted, c.pick, c.variants);
        EXPECT_EQ(got.fill, c.fill) << c.active << c.highlighted << c.pick << c.variants;
        EXPECT_EQ(got.edge, c.edge);
    }
    // The pressed rows above take their expected fill from button_body itself, so this separate
    // check makes sure that a press really darkens the colour.
    EXPECT_LT(button_body(accent, 0, 1).r, accent.r);
}

TEST(ToolPalette, TheToolsPanelIsAtLeast240PointsWide) {
    // The panel leaves 32 points of the window free: 1000 gives 968 and 272 gives 240. At 100 the
    // remainder would be 68, so the minimum applies.
    EXPECT_EQ(tools_panel_max_width(1000), 968);
    EXPECT_EQ(tools_panel_max_width(272), 240);
    EXPECT_EQ(tools_panel_max_width(100), 240);
}

}  // namespace
}  // namespace zelmot
