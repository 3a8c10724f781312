// The editor window drawn with Dear ImGui: its per-frame callback, which holds the editor's
// lock for the whole frame, and its body: the canvas, the floating panels, the status pill,
// the shortcuts, the frame drag's outline and the window's shape. Main thread only.
#pragma once

#include <vector>

#include "editor/window/editor_host.h"
#include "editor/window/shape_rect.h"
#include "host/gui_host.h"

namespace zelmot {

// The toolkit's callback of "screenshot-editor".
void show_editor_viewport(ViewportFrame& frame, const EditorWindowInput& input);

// The window's body, with the lock held; the window's content is the whole display.
void show_editor_window(EditorShared& shared, EditorContext& context, ViewportFrame& frame);

// The blurred copy of a screenshot's capture under the glass panels, made once per
// document; a document from a file has none.
void update_glass_backdrop(const DocumentPtr& document);

// The window's own areas that count for its shape (menus, tooltips, the colour dialog, the
// badge window, the inline text editor, the status pill), in points.
std::vector<ShapeRect> collect_window_shape_rects();

// Drops the textures the window made of its document (canvas images, glass backdrop).
void forget_editor_window_textures();

}  // namespace zelmot
