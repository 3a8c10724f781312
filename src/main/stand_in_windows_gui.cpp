/*
 * Puts a drawing function for the text-recognition window into the shared secondary-window record.
 * On each call it shows the editor's recognized_text, and closing the window means clearing that
 * text.
 */
#include "main/stand_in_windows_gui.h"

#include <imgui.h>

namespace zelmot {

namespace {

constexpr ImGuiWindowFlags kFullWindow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

bool begin_full_window(const char* name) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    return ImGui::Begin(name, nullptr, kFullWindow);
}

// The false turns key repeat off, so holding Escape counts as one press.
bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

}  // namespace

void install_stand_in_windows() {
    SecondaryWindows& windows = secondary_windows();
    windows.ocr = [](ViewportFrame& frame, const EditorWindowInput& input) {
        const SharedEditor& editor = input.editor;
        // Held until the function returns, because the text is read in place while it is drawn.
        std::lock_guard lock(editor->mutex);
        if (frame.close_requested() || escape_pressed()) {
            editor->state.recognized_text.reset();
            // Leaves before Begin, so no End is owed.
            return;
        }
        if (begin_full_window("##ocr") && editor->state.recognized_text) {
            ImGui::TextUnformatted(editor->state.recognized_text->c_str());
        }
        // ImGui wants End after Begin whatever Begin returned, so it stands outside the condition.
        ImGui::End();
    };
}

}  // namespace zelmot
