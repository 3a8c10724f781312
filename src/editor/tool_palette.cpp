/*
 * Holds the palette's fixed tables and decides what a group button shows and how it is coloured.
 * Nothing here draws or keeps state: the caller passes in the current tool, the remembered byte
 * and the press amounts. The palette items point into the group table, whose spans point into the
 * tool arrays, so all of them need static storage.
 */
#include "editor/tool_palette.h"

#include <algorithm>

namespace zelmot {

namespace {

constexpr Tool kArrows[] = {Tool::ArrowNormal, Tool::ArrowOpen, Tool::ArrowHollow, Tool::ArrowDouble, Tool::ArrowWide};
constexpr Tool kShapes[] = {Tool::Line,     Tool::Rectangle, Tool::Ellipse,      Tool::RoundedRectangle,
                            Tool::Triangle, Tool::Diamond,   Tool::SpeechBubble, Tool::FilledRectangle};
constexpr Tool kTextAndNumbers[] = {Tool::Text, Tool::Numbering};
constexpr Tool kSmileys[] = {Tool::SmileyHappy, Tool::SmileySad, Tool::SmileyWink, Tool::SmileySurprised};
constexpr Tool kBlurAndRemoval[] = {Tool::Blur, Tool::Removal};
constexpr Tool kSelectAndCrop[] = {Tool::Select, Tool::Crop};

constexpr Color32 kIdleFill = Color32::rgb(38, 52, 69);
constexpr Color32 kHighlightedFill = Color32::rgb(55, 75, 97);
constexpr Color32 kActiveFill = Color32::rgb(44, 115, 168);
constexpr Color32 kIdleEdge = Color32::rgb(99, 123, 150);
constexpr Color32 kLitEdge = Color32::rgb(156, 187, 218);

constexpr float kPanelMargin = 32, kPanelMinWidth = 240;

}  // namespace

// Each default must also be listed among its group's variants, because shown_variant returns it
// unchecked.
const std::array<ToolGroup, 6> kToolGroups = {{
    {"Стрелки", kArrows, Tool::ArrowNormal},
    {"Фигуры", kShapes, Tool::Line},
    {"Текст и нумерация", kTextAndNumbers, Tool::Text},
    {"Смайлики", kSmileys, Tool::SmileyHappy},
    {"Размытие и удаление", kBlurAndRemoval, Tool::Blur},
    {"Выбор и обрезка", kSelectAndCrop, Tool::Select},
}};

// Groups are referenced by index, so reordering kToolGroups also changes this row.
const std::array<PaletteItem, 8> kPaletteItems = {{
    {PaletteItemKind::Group, &kToolGroups[0]},
    {PaletteItemKind::Group, &kToolGroups[1]},
    {PaletteItemKind::Tool, nullptr, Tool::Pen},
    {PaletteItemKind::Group, &kToolGroups[2]},
    {PaletteItemKind::Group, &kToolGroups[3]},
    {PaletteItemKind::Group, &kToolGroups[4]},
    {PaletteItemKind::Separator},
    {PaletteItemKind::Group, &kToolGroups[5]},
}};

bool group_holds(const ToolGroup& group, Tool tool) {
    return std::find(group.variants.begin(), group.variants.end(), tool) != group.variants.end();
}

Tool shown_variant(const ToolGroup& group, Tool current, std::optional<uint8_t> remembered) {
    if (group_holds(group, current)) return current;
    // The byte is range-checked before the cast. With the pen current and Ellipse remembered, the
    // shapes group shows Ellipse and the arrows group would ignore it.
    if (remembered && *remembered < kToolCount && group_holds(group, Tool(*remembered))) return Tool(*remembered);
    return group.default_variant;
}

ToolGroupColors tool_group_colors(bool active, bool highlighted, float press_pick, float press_variants) {
    const Color32 base = active ? kActiveFill : highlighted ? kHighlightedFill : kIdleFill;
    // Presses of 0.25 and 0.75 darken by 0.75, not by their sum.
    return {button_body(base, 0, std::max(press_pick, press_variants)), active || highlighted ? kLitEdge : kIdleEdge};
}

// A width of 800 gives 768; below 272 the minimum of 240 takes over.
float tools_panel_max_width(float window_width) { return std::max(window_width - kPanelMargin, kPanelMinWidth); }

}  // namespace zelmot
