// The editor's drawing surface in the current Dear ImGui window: reads the toolkit's input,
// runs the canvas state machine (editor_canvas.h) and paints the image, the shape being
// drawn, the selection, the handles and the inline editors.
#pragma once

#include <imgui.h>

#include <optional>
#include <string>

#include "editor/editor_canvas.h"
#include "host/gui_store.h"

namespace zelmot {

struct CanvasResult {
    RectF image;                       // where the image lies, for the window's panels
    std::optional<WindowDragKind> window_drag;  // a frame handle asks the window host to move or resize
};

// Once per frame while a document is open, with the rectangle the window leaves for the image.
CanvasResult run_editor_canvas(EditorDocument& document, ImVec2 available_min, ImVec2 available_max);
// Releases the textures of the last shown document, for a host whose editor closed.
void forget_canvas_textures();

}  // namespace zelmot
