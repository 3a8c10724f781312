// The text-recognition window's body: a card with the status, the language box and
// "Распознать", the recognised text in an editable box, and a footer with "Закрыть" and
// "Скопировать текст". It works on the editor's recognition state (OcrWindowState); what it
// cannot do itself, starting a recognition, it reports to the window's callback.
#pragma once

#include "forms/ocr_window.h"

namespace zelmot {

struct OcrWindowClicks {
    bool close = false;      // the window closed this frame
    bool recognize = false;  // "Распознать": recognise again in the chosen language
};

// The system's close of this window (`close_requested`) or Escape this frame.
bool is_close_requested_or_escape(bool close_requested);

// One frame of the window: the recognition's outcome, the footer, then the body, unless the
// window closed.
OcrWindowClicks show_ocr_window(OcrWindowState& state, bool close_requested);
void show_ocr_body(OcrWindowState& state, OcrWindowClicks& clicks);

}  // namespace zelmot
