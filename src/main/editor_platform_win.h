// The editor's platform on Windows: its native window, the clipboard, the drag outline and
// the colour picker, its window region and the save and recognition threads.
#pragma once

#include <memory>

#include "main/editor_host.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

// `recognize` reads text on the recognition worker.
std::unique_ptr<EditorPlatform> make_editor_platform(TextRecognizer recognize);

}  // namespace zelmot
