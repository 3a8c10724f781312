#include "editor/window/ocr_viewport_gui.h"

#include <mutex>

#include "forms/ocr_window_gui.h"

namespace zelmot {

void show_ocr_viewport(ViewportFrame& frame, const EditorWindowInput& input) {
    if (!input.editor) return;
    // The window's state is the editor's: locked for the whole frame.
    std::lock_guard lock(input.editor->mutex);
    EditorShared& shared = input.editor->state;
    OcrWindowState state{shared.recognition_rx, shared.recognition_status, shared.recognition_language,
                         shared.recognized_text, shared.status};
    const OcrWindowClicks clicks = show_ocr_window(state, frame.close_requested());
    if (clicks.recognize && input.platform) {
        EditorContext context{*input.platform, input.repaint};
        start_ocr(shared, context);
    }
    // The application's next frame stops asking for the closed window.
    if (clicks.close) input.repaint.repaint();
}

}  // namespace zelmot
