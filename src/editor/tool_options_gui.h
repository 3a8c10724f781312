// The small editors of tool state and text inside the editor window: the tools panel's
// content after its drag handle (the undo and redo shortcuts, the palette row and the blur
// strength slider), the inline text editor's field and the badge number window's body.
// Each draws into the current Dear ImGui window.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <string>

#include "chrome/look_kit.h"
#include "editor/editor_document.h"

namespace zelmot {

// The blur strength slider's range (a new document starts at 20).
inline constexpr float kMinBlurStrength = 5.0f, kMaxBlurStrength = 35.0f;

// Ctrl+Z and Ctrl+Y (unless the inline text editor is open), the palette wrapping at
// `max_width`, and the blur strength while the blur tool is chosen. True when the palette's
// eyedropper was clicked.
bool show_tool_options(EditorDocument& document, float max_width);

struct InlineTextResult {
    Response field;          // the text field
    bool applied = false;    // Ctrl+Enter, or the field lost the keyboard focus
    bool cancelled = false;  // Escape
};
// The inline text editor's field: the caller closes the editor and stores or drops the text.
InlineTextResult show_inline_text_editor(std::string& text, float font_size, bool focus_request);

// The badge number window's body, the number kept within 1 to 999: true when "Применить"
// was clicked.
bool show_number_editor(int32_t& number);

}  // namespace zelmot
