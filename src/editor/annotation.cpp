#include "editor/annotation.h"

#include <cassert>

namespace zelmot {

const std::array<ToolInfo, kToolCount> kTools = {{
    {Tool::Pen, "Карандаш", "pen", ""},
    {Tool::Line, "Линия", "line", ""},
    {Tool::ArrowNormal, "Обычная стрелка", "arrow", "Обычная"},
    {Tool::ArrowOpen, "Открытая стрелка", "arrow", "Открытая"},
    {Tool::ArrowHollow, "Полая стрелка", "arrow", "Полая"},
    {Tool::ArrowDouble, "Двусторонняя стрелка", "arrow", "Двусторонняя"},
    {Tool::ArrowWide, "Широкая стрелка", "arrow", "Широкая"},
    {Tool::Rectangle, "Прямоугольник", "rectangle", ""},
    {Tool::FilledRectangle, "Заливка", "filled_rectangle", ""},
    {Tool::RoundedRectangle, "Скруглённая рамка", "rounded_rectangle", ""},
    {Tool::Ellipse, "Эллипс", "circle", ""},
    {Tool::Triangle, "Треугольник", "triangle", ""},
    {Tool::Diamond, "Ромб", "diamond", ""},
    {Tool::SpeechBubble, "Выноска", "speech_bubble", ""},
    {Tool::Blur, "Размытие", "blur", ""},
    {Tool::Removal, "Удаление вручную", "remove", ""},
    {Tool::Crop, "Обрезка", "crop", ""},
    {Tool::Select, "Выбрать объект", "select", ""},
    {Tool::Text, "Текст", "text", ""},
    {Tool::Numbering, "Нумерация", "numbers", ""},
    {Tool::SmileyHappy, "Улыбающийся", "smiley_happy", ""},
    {Tool::SmileySad, "Грустный", "smiley_sad", ""},
    {Tool::SmileyWink, "Подмигивающий", "smiley_wink", ""},
    {Tool::SmileySurprised, "Удивлённый", "smiley_surprised", ""},
}};

const ToolInfo& tool_info(Tool tool) {
    assert(size_t(tool) < kToolCount && "tool value out of range");
    return kTools[size_t(tool)];
}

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
        if (row.settings_id == last_tool && (row.arrow_style.empty() || row.arrow_style == arrow_style)) {
            return row.tool;
        }
    }
    return Tool::ArrowNormal;
}

}  // namespace zelmot
