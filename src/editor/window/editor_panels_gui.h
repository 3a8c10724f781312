// The editor's three floating groups, each drawn into the current Dear ImGui window (the area
// the editor window made for it): the tools panel ("editor-tools"), the window actions
// ("editor-window-actions": close, pin) and the output actions ("editor-output-actions":
// copy, save, text recognition). Main thread, with EditorShared locked by the caller.
#pragma once

#include <imgui.h>

#include <vector>

#include "editor/window/editor_shared.h"
#include "editor/window/shape_rect.h"

namespace zelmot {

// What the action buttons ask of the editor host, which runs them with its window.
class EditorActions {
public:
    virtual ~EditorActions() = default;
    // Closes the editor and its window.
    virtual void close_editor() = 0;
    // Copies the image to the clipboard; the editor closes when that worked.
    virtual void copy_image_and_close_editor() = 0;
    virtual void start_saving_image(SaveMode mode) = 0;
    virtual void start_ocr_from_editor() = 0;
};

struct ToolsPanelResult {
    ImVec2 min, max;  // the panel's glass
    bool eyedropper_clicked = false;
};
// The glass panel with the drag handle and the tool options of the open document, at most
// max(W − 32, 240) points wide for a window content rectangle W points wide. Nothing without
// a document.
ToolsPanelResult show_editor_tools_panel(ImVec2 content_min, ImVec2 content_max, EditorShared& shared);

// Close and pin, one under the other; each button's rectangle is appended to `shapes`.
void show_window_actions(EditorShared& shared, EditorActions& actions, std::vector<ShapeRect>& shapes);
// Copy, save (its secondary click opens "Сохранить как…") and text recognition, likewise.
void show_output_actions(EditorShared& shared, EditorActions& actions, std::vector<ShapeRect>& shapes);

}  // namespace zelmot
