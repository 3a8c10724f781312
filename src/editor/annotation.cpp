/*
 * Holds the table of editor tools and the lookups between a tool, its arrow style and the strings
 * kept in the settings. The table is indexed by the tool's numeric value, while a second table,
 * derived from it on first use, sets the order in which saved settings are matched back to a tool.
 */
#include "editor/annotation.h"

#include <cassert>

namespace zelmot {

// Row i must describe the tool with value i, because tool_info indexes by value. A row left out at
// the end would still compile and leave an empty entry there.
const std::array<ToolInfo, kToolCount> kTools = {{
    {Tool::Pen, "Карандаш", "pen", "", "icon-tool-pen"},
    {Tool::Line, "Линия", "line", "", "icon-tool-line"},
    {Tool::ArrowNormal, "Обычная стрелка", "arrow", "Обычная", "icon-tool-arrow"},
    {Tool::ArrowOpen, "Открытая стрелка", "arrow", "Открытая", "icon-tool-arrow"},
    {Tool::ArrowHollow, "Полая стрелка", "arrow", "Полая", "icon-tool-arrow"},
    {Tool::ArrowDouble, "Двусторонняя стрелка", "arrow", "Двусторонняя", "icon-tool-arrow"},
    {Tool::ArrowWide, "Широкая стрелка", "arrow", "Широкая", "icon-tool-arrow"},
    {Tool::Rectangle, "Прямоугольник", "rectangle", "", "icon-tool-rectangle"},
    {Tool::FilledRectangle, "Заливка", "filled_rectangle", "", "icon-tool-filled"},
    {Tool::RoundedRectangle, "Скруглённая рамка", "rounded_rectangle", "", "icon-tool-rounded"},
    {Tool::Ellipse, "Эллипс", "circle", "", "icon-tool-circle"},
    {Tool::Triangle, "Треугольник", "triangle", "", "icon-tool-triangle"},
    {Tool::Diamond, "Ромб", "diamond", "", "icon-tool-diamond"},
    {Tool::SpeechBubble, "Выноска", "speech_bubble", "", "icon-tool-bubble"},
    {Tool::Blur, "Размытие", "blur", "", "icon-tool-blur"},
    {Tool::Removal, "Удаление вручную", "remove", "", "icon-tool-remove"},
    {Tool::Crop, "Обрезка", "crop", "", "icon-tool-select"},
    {Tool::Select, "Выбрать объект", "select", "", "icon-tool-select"},
    {Tool::Text, "Текст", "text", "", "icon-tool-text"},
    {Tool::Numbering, "Нумерация", "numbers", "", "icon-tool-numbers"},
    {Tool::SmileyHappy, "Улыбающийся", "smiley_happy", "", "icon-tool-smile"},
    {Tool::SmileySad, "Грустный", "smiley_sad", "", "icon-tool-smile"},
    {Tool::SmileyWink, "Подмигивающий", "smiley_wink", "", "icon-tool-smile"},
    {Tool::SmileySurprised, "Удивлённый", "smiley_surprised", "", "icon-tool-smile"},
}};

const ToolInfo& tool_info(Tool tool) {
    // This check disappears when NDEBUG is defined, so the caller must pass a valid tool.
    assert(size_t(tool) < kToolCount && "tool value out of range");
    return kTools[size_t(tool)];
}

// render_annotations dereferences the result for the five arrow kinds, so each of them needs a
// case here.
std::optional<ArrowStyle> arrow_style_of(Tool tool) {
    switch (tool) {
    case Tool::ArrowNormal: return ArrowStyle::Normal;
    case Tool::ArrowOpen: return ArrowStyle::Open;
    case Tool::ArrowHollow: return ArrowStyle::Hollow;
    case Tool::ArrowDouble: return ArrowStyle::DoubleHeaded;
    case Tool::ArrowWide: return ArrowStyle::Wide;
    default: return std::nullopt;
    }
}

namespace {

std::array<ToolSettingsRow, kToolCount> make_settings_table() {
    std::array<ToolSettingsRow, kToolCount> rows{};
    size_t n = 0;
    // Two passes keep value order within each group: the arrows take rows 0 to 4, pen row 5 and
    // line row 6, and from the rectangle on each row matches the tool's value again.
    for (const ToolInfo& t : kTools)
        if (!t.arrow_style.empty()) rows[n++] = t;
    for (const ToolInfo& t : kTools)
        if (t.arrow_style.empty()) rows[n++] = t;
    return rows;
}

}  // namespace

const std::array<ToolSettingsRow, kToolCount>& tool_settings_table() {
    static const std::array<ToolSettingsRow, kToolCount> rows = make_settings_table();
    return rows;
}

Tool tool_from_settings(std::string_view last_tool, std::string_view arrow_style) {
    for (const ToolSettingsRow& row : tool_settings_table()) {
        // The id "arrow" with style "Полая" skips two rows and gives ArrowHollow. For "pen" the
        // row's style is empty, so the saved arrow style does not matter.
        if (row.settings_id == last_tool && (row.arrow_style.empty() || row.arrow_style == arrow_style)) {
            return row.tool;
        }
    }
    return Tool::ArrowNormal;
}

}  // namespace zelmot
