// The tool palette's layout as data: its split group buttons with their variants and
// defaults, the plain pen button and the separator, in the order shown, and what a group
// button shows and how it is coloured. Labels and icons come from the tool table (kTools).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "chrome/look_colors.h"
#include "editor/annotation.h"

namespace zelmot {

struct ToolGroup {
    std::string_view name;
    std::span<const Tool> variants;  // in menu order
    Tool default_variant;
};

enum class PaletteItemKind : uint8_t { Group, Tool, Separator };
struct PaletteItem {
    PaletteItemKind kind;
    const ToolGroup* group = nullptr;  // Group only
    Tool tool = Tool::Pen;             // Tool only
};

// The six groups, in palette order.
extern const std::array<ToolGroup, 6> kToolGroups;
// The palette row's tool buttons, groups and separator, left to right; the eyedropper, the
// colour, the line width, undo, redo and clear follow them.
extern const std::array<PaletteItem, 8> kPaletteItems;

bool group_holds(const ToolGroup& group, Tool tool);
// The variant the group button shows: the current tool when the group holds it, else the
// remembered variant, else the default. A remembered value the group does not hold is ignored.
Tool shown_variant(const ToolGroup& group, Tool current, std::optional<uint8_t> remembered);

// A group button: the pick part on the left, the variants part (the right 18 points).
inline constexpr float kToolGroupWidth = 56, kToolGroupHeight = 38, kToolGroupVariantsWidth = 18;
inline constexpr int kToolGroupRadius = 8;

// The fill and edge of a group button; a press (the larger of its two parts') darkens the
// fill towards opaque black by 0.32 of it.
struct ToolGroupColors {
    Color32 fill, edge;
};
ToolGroupColors tool_group_colors(bool active, bool highlighted, float press_pick, float press_variants);
// Sides of the variant's icon and of the chevron while the parts are pressed.
inline float group_icon_side(float press_pick) { return 22 - 3 * press_pick; }
inline float group_chevron_side(float press_variants) { return 10 - 2 * press_variants; }

// How wide the tools panel's content may grow in a window `window_width` points wide.
float tools_panel_max_width(float window_width);

}  // namespace zelmot
