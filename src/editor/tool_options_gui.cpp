#define IMGUI_DEFINE_MATH_OPERATORS
#include "editor/tool_options_gui.h"

#include <imgui_internal.h>

#include <algorithm>

#include "chrome/look_kit.h"
#include "editor/editor_canvas.h"
#include "editor/editor_keys_gui.h"
#include "editor/tool_palette_gui.h"
#include "host/gui_store.h"

namespace zelmot {

namespace {

constexpr float kInlineTextWidth = 230;
constexpr int kInlineTextRows = 2;
constexpr float kNumberFieldWidth = 90;
constexpr float kNumberButtonWidth = 120;
constexpr float kBlurSliderWidth = 160;
constexpr Color32 kPanelLabel = Color32::rgb(238, 243, 250);

}  // namespace

bool show_tool_options(EditorDocument& doc, float max_width) {
    bool undo_request = false, redo_request = false;
    if (!doc.text_edit.open) {
        // Ctrl+Shift+Z still undoes: an extra Shift does not prevent a match.
        undo_request = consume_key(ImGuiKey_Z, {.ctrl = true});
        redo_request = consume_key(ImGuiKey_Y, {.ctrl = true});
    }
    ImGui::BeginGroup();
    const bool eyedropper = show_tool_palette(doc, undo_request, redo_request, max_width);
    if (doc.tool == Tool::Blur) {
        ImGui::SetNextItemWidth(kBlurSliderWidth);
        ImGui::SliderFloat("##blur-strength", &doc.blur_strength, kMinBlurStrength, kMaxBlurStrength, "%.1f",
                           ImGuiSliderFlags_AlwaysClamp);
        doc.blur_strength = std::clamp(doc.blur_strength, kMinBlurStrength, kMaxBlurStrength);
        // The panel's glass is dark in both looks: its label is light in both.
        ImGui::SameLine(0, ImGui::GetStyle().ItemInnerSpacing.x);
        ImGui::AlignTextToFramePadding();
        ImGui::PushStyleColor(ImGuiCol_Text, to_straight_u32(kPanelLabel));
        ImGui::TextUnformatted("Сила размытия");
        ImGui::PopStyleColor();
    }
    ImGui::EndGroup();
    return eyedropper;
}

InlineTextResult show_inline_text_editor(std::string& text, float font_size, bool focus_request) {
    const ImGuiIO& io = ImGui::GetIO();
    InlineTextResult r;
    // Both keys belong to the editor while it is shown, whatever else the frame would do with them.
    r.cancelled = consume_key(ImGuiKey_Escape, {.ctrl = io.KeyCtrl});
    const bool ctrl_enter = consume_key(ImGuiKey_Enter, {.ctrl = true}) || consume_key(ImGuiKey_KeyPadEnter, {.ctrl = true});
    ImFont* font = ImGui::GetFont();
    ImGui::SetWindowFontScale(font_size / std::max(font->FontSize, 1.0f));
    if (focus_request) ImGui::SetKeyboardFocusHere();
    const ImVec2 size(kInlineTextWidth, ImGui::GetTextLineHeight() * kInlineTextRows + ImGui::GetStyle().FramePadding.y * 2);
    if (text.capacity() < 16) text.reserve(16);
    const ImGuiID id = ImGui::GetID("##text");
    ImGui::InputTextEx("##text", "Текст · Ctrl+Enter", text.data(), int(text.capacity()) + 1, size,
                       ImGuiInputTextFlags(ImGuiInputTextFlags_Multiline) | ImGuiInputTextFlags_CallbackResize, resize_string_buffer, &text);
    // Focus lost: the field held the keyboard last frame and does not now (a click elsewhere).
    const bool active = ImGui::GetActiveID() == id;
    bool& was_active = *ImGui::GetStateStorage()->GetBoolRef(salted_id(id, "active"), false);
    const bool lost = was_active && !active;
    was_active = active;
    r.field.id = id;
    r.field.min = ImGui::GetItemRectMin();
    r.field.max = ImGui::GetItemRectMax();
    r.field.hovered = ImGui::IsItemHovered();
    r.field.focused = active;
    // Escape also ends the field's focus: that is a cancel, not an apply.
    r.applied = !r.cancelled && (ctrl_enter || (!focus_request && lost));
    ImGui::SetWindowFontScale(1);
    return r;
}

bool show_number_editor(int32_t& number) {
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted("Номер");
    ImGui::SameLine();
    int value = std::clamp(number, kBadgeNumberMin, kBadgeNumberMax);
    ImGui::SetNextItemWidth(kNumberFieldWidth);
    ImGui::DragInt("##number", &value, 1.0f, kBadgeNumberMin, kBadgeNumberMax, "%d", ImGuiSliderFlags_AlwaysClamp);
    number = std::clamp(value, kBadgeNumberMin, kBadgeNumberMax);
    return show_pill_button("Применить", true, kNumberButtonWidth).clicked;
}

}  // namespace zelmot
