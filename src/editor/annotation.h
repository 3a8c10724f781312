// The editor's tools and the finished objects they leave in a document.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "editor/shape_geometry.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

enum class Tool : uint8_t {
    Pen = 0,
    Line = 1,
    ArrowNormal = 2,
    ArrowOpen = 3,
    ArrowHollow = 4,
    ArrowDouble = 5,
    ArrowWide = 6,
    Rectangle = 7,
    FilledRectangle = 8,
    RoundedRectangle = 9,
    Ellipse = 10,
    Triangle = 11,
    Diamond = 12,
    SpeechBubble = 13,
    Blur = 14,
    Removal = 15,
    Crop = 16,    // a tool only, never an annotation
    Select = 17,  // a tool only, never an annotation
    Text = 18,
    Numbering = 19,
    SmileyHappy = 20,
    SmileySad = 21,
    SmileyWink = 22,
    SmileySurprised = 23,
};
inline constexpr size_t kToolCount = 24;

// One row per tool, in value order: the palette label, the id kept in the settings, for the
// arrow tools the style's name, and the palette's icon (an id of the icon set).
struct ToolInfo {
    Tool tool;
    std::string_view label;
    std::string_view settings_id;
    std::string_view arrow_style;  // empty for tools that are not arrows
    std::string_view icon;
};
extern const std::array<ToolInfo, kToolCount> kTools;

const ToolInfo& tool_info(Tool tool);
// The arrow style of tools 2 to 6; none for the others.
std::optional<ArrowStyle> arrow_style_of(Tool tool);

// The persisted form: the five arrow rows, then pen, line and the rest in value order.
using ToolSettingsRow = ToolInfo;
const std::array<ToolSettingsRow, kToolCount>& tool_settings_table();
// The first row whose id equals `last_tool` and whose style is empty or equals `arrow_style`;
// the normal arrow when none does.
Tool tool_from_settings(std::string_view last_tool, std::string_view arrow_style);

// One finished object, immutable while shared (see EditorDocument).
struct Annotation {
    std::vector<ImagePoint> points;  // every distinct point of the stroke, in order
    std::string text;                // text annotations only
    Rgba8 color;                     // premultiplied by alpha
    uint32_t line_width = 0;         // stroke width, or the size of text, badges and smileys
    float blur_strength = 0;
    int32_t number = 0;              // badges only
    Tool kind = Tool::Pen;
    bool operator==(const Annotation&) const = default;
};

}  // namespace zelmot
