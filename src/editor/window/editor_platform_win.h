// The editor's platform on Windows: its native window, the clipboard, the drag outline and
// the colour picker, its window region and the save and recognition threads.
#pragma once

#include <memory>

#include "editor/window/editor_host.h"
#include "editor/window/editor_save.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

// `recognize` reads text on the recognition worker; `windows` finds and hides the editor's
// window; `save_dialog` asks for a save-as path on the save worker.
std::unique_ptr<EditorPlatform> make_editor_platform(TextRecognizer recognize, std::unique_ptr<EditorWindowOps> windows,
                                                     SaveDialog save_dialog);

}  // namespace zelmot
