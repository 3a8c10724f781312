/*
 * Draws the editor's floating groups and, in the same pass, turns this frame's clicks into calls
 * on EditorActions or a pin request. The tools panel reports its glass rectangle and the
 * eyedropper click in its result, while the two button groups append every button's rectangle to
 * the caller's list. Both groups draw their buttons through action_button, so drawing and shape
 * stay in step. The macro has to be defined before the first ImGui header, because the ImVec2 sums
 * below use the operators it enables.
 */
#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/window/editor_panels_gui.h"

#include <imgui_internal.h>

#include "chrome/look_kit.h"
#include "editor/editor_document.h"
#include "editor/tool_options_gui.h"
#include "editor/tool_palette.h"
#include "editor/tool_palette_gui.h"
#include "host/gui_store.h"

namespace zelmot {

namespace {

constexpr float kPanelMargin = 6;
constexpr int kPanelRadius = 11;
constexpr Color32 kPanelTintDark = Color32::rgb(35, 48, 65), kPanelTintLight = Color32::rgb(62, 86, 117);
constexpr Color32 kPanelEdgeDark = Color32::rgb(100, 123, 151), kPanelEdgeLight = Color32::rgb(153, 183, 212);
constexpr float kHandleWidth = 20;
constexpr float kRowHeight = 38;

constexpr Color32 kCloseTint = Color32::rgb(172, 65, 66);
constexpr Color32 kTealTint = Color32::rgb(37, 115, 118);  // pin, copy, recognition
constexpr Color32 kSaveTint = Color32::rgb(44, 115, 168);
constexpr float kButtonCorner = 8;

// The pushed id keeps the widget ids of different buttons apart. The rectangle is appended whether
// or not the button is enabled or clicked, so the list covers everything drawn.
Response action_button(const char* id, const char* icon, Color32 tint, const char* hover, std::vector<ShapeRect>& shapes,
                       bool enabled = true) {
    ImGui::PushID(id);
    const Response r = show_editor_button(icon, tint, false, enabled, hover);
    ImGui::PopID();
    shapes.push_back({r.min.x, r.min.y, r.max.x, r.max.y, kButtonCorner});
    return r;
}

}  // namespace

ToolsPanelResult show_editor_tools_panel(ImVec2 content_min, ImVec2 content_max, EditorShared& shared) {
    ToolsPanelResult result;
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    // Leaving here, before the draw list is split, returns a zero rectangle and no click.
    if (!shared.document || window->SkipItems) return result;
    // Example for the width below: with a maximum of 968 and item spacing of 8, the options get
    // 968 − 12 − 20 − 8 = 928. The floor of 1 keeps the wrap width positive in a very narrow
    // window.
    const float max_width = tools_panel_max_width(content_max.x - content_min.x);
    const ImGuiStyle& style = ImGui::GetStyle();
    // The options wrap inside what the margins and the handle leave of the panel's width.
    const float options_width = std::max(max_width - 2 * kPanelMargin - kHandleWidth - style.ItemSpacing.x, 1.0f);

    // The glass goes under the content, so it is filled in once the content is laid out.
    ImDrawList* painter = window->DrawList;
    ImDrawListSplitter layers;
    layers.Split(painter, 2);
    layers.SetCurrentChannel(painter, 1);

    const ImVec2 start = window->DC.CursorPos;
    const ImVec2 options_at = start + ImVec2(kPanelMargin + kHandleWidth + style.ItemSpacing.x, kPanelMargin);
    ImGui::SetCursorScreenPos(options_at);
    // The group makes all options count as one item, so the rectangle read right after EndGroup
    // spans them all. Another item submitted in between would change what GetItemRectMax returns.
    ImGui::BeginGroup();
    result.eyedropper_clicked = show_tool_options(*shared.document, options_width);
    ImGui::EndGroup();
    const ImVec2 options_max = ImGui::GetItemRectMax();
    // Content lower than one row still gets 38 points, so the handle's offset cannot go negative.
    // Content 61 high puts the handle floor(11.5) = 11 points below the top margin.
    const float content_height = std::max(options_max.y - options_at.y, kRowHeight);

    // The handle is centred on the content's height.
    ImGui::SetCursorScreenPos(start + ImVec2(kPanelMargin, kPanelMargin + std::floor((content_height - kRowHeight) * 0.5f)));
    show_toolbar_drag_handle(editor_toolbar_offset());

    result.min = start;
    result.max = ImVec2(std::max(options_max.x, options_at.x) + kPanelMargin, start.y + kPanelMargin + content_height + kPanelMargin);
    const bool dark = window_look().dark;
    layers.SetCurrentChannel(painter, 0);
    add_shapes(painter, paint_glass_panel(result.min, result.max, kPanelRadius, dark ? kPanelTintDark : kPanelTintLight,
                                          dark ? kPanelEdgeDark : kPanelEdgeLight));
    // Merging joins the channels in index order, which puts the glass in channel 0 beneath the
    // content in channel 1. Every path after the split must reach this call.
    layers.Merge(painter);

    // Going back to the start and submitting a dummy of the panel's full size makes the
    // surrounding ImGui layout count the glass and margins, not just the items inside.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(result.max - result.min);
    return result;
}

void show_window_actions(EditorShared& shared, EditorActions& actions, std::vector<ShapeRect>& shapes) {
    if (action_button("close", "icon-action-close", kCloseTint, "Закрыть редактор", shapes).clicked) {
        actions.close_editor();
    }
    // The button is evaluated before the document test, so it is drawn and added to the shapes
    // even with no document; only the request is withheld.
    if (action_button("pin", "icon-action-pin", kTealTint, "Закрепить поверх окон", shapes).clicked && shared.document) {
        // Nobody listening any more loses the request, as the per-frame logic is gone too.
        (void)shared.pin_request_tx.send(PinRequest{});
        request_gui_repaint();
    }
}

void show_output_actions(EditorShared& shared, EditorActions& actions, std::vector<ShapeRect>& shapes) {
    if (action_button("copy", "icon-action-copy", kTealTint, "Копировать · Ctrl+C", shapes).clicked) {
        actions.copy_image_and_close_editor();
    }
    const Response save = action_button("save", "icon-action-save", kSaveTint, "Сохранить · Ctrl+S. Правый щелчок — сохранить как…", shapes);
    if (save.clicked) actions.start_saving_image(SaveMode::QuickSave);
    // Attaches to the last submitted item, so it must directly follow the save button; anything
    // submitted between them would take over the right click.
    if (ImGui::BeginPopupContextItem("save-as")) {
        if (ImGui::Button("Сохранить как…")) {
            ImGui::CloseCurrentPopup();
            actions.start_saving_image(SaveMode::SaveAs);
        }
        // The false argument turns off key repeat, so a held Escape counts once.
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) ImGui::CloseCurrentPopup();
        ImGui::EndPopup();
    }
    // A held receiver means a recognition is still pending; the button is then disabled, so a
    // second one cannot be started from it.
    const bool recognition_idle = !shared.recognition_rx.has_value();
    if (action_button("ocr", "icon-action-ocr", kTealTint, "Распознать текст · Ctrl+Shift+T", shapes, recognition_idle).clicked) {
        actions.start_ocr_from_editor();
    }
}

}  // namespace zelmot
