// The tools panel's palette row drawn into the current Dear ImGui window: the split group
// buttons with their variant menus, the pen, the eyedropper, the colour swatch, the line
// width, undo, redo and clear; and the drag handle that moves the tools panel.
#pragma once

#include <imgui.h>

#include <string_view>

#include "chrome/look_kit.h"
#include "editor/editor_document.h"
#include "editor/tool_palette.h"

namespace zelmot {

// A 38-point toolbar button of the editor with its hover text; a disabled one ignores the
// pointer and shows its icon faded.
Response show_editor_button(std::string_view icon, Color32 tint, bool active, bool enabled, std::string_view hover);

// Where the tools panel sits relative to its place under the image (points); (0, 0) when the
// user never moved it or double-clicked the handle since.
inline constexpr const char* kToolbarOffsetId = "editor-toolbar-offset";
ImVec2 editor_toolbar_offset();

// The palette as one row that wraps at `max_width`. Undo and redo run when clicked or when
// their request (Ctrl+Z, Ctrl+Y) is set. True when the eyedropper was clicked.
bool show_tool_palette(EditorDocument& document, bool undo_request, bool redo_request, float max_width);

// One split button: the left part picks the variant it shows, the right part opens the menu.
void show_tool_group(EditorDocument& document, const ToolGroup& group);
// The body of a group's menu: one icon-and-text button per variant.
void show_tool_menu(const ToolGroup& group, EditorDocument& document, ImGuiID group_id);
// A plain palette button for one tool.
void show_tool_button(EditorDocument& document, Tool tool);

// The handle at the left of the tools panel: dragging it moves the panel, a double click
// puts it back under the image.
void show_toolbar_drag_handle(ImVec2 current_offset);

}  // namespace zelmot
