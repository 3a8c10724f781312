// The text-recognition window's callback: its state is the editor's, so it runs the window's
// body with the editor's lock held and starts a new recognition through the editor.
#pragma once

#include "editor/window/editor_host.h"
#include "host/gui_host.h"

namespace zelmot {

// Locks the editor's shared state for the frame; "Распознать" starts a recognition.
void show_ocr_viewport(ViewportFrame& frame, const EditorWindowInput& input);

}  // namespace zelmot
