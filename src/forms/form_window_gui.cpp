#include "forms/form_window_gui.h"

#include <fmt/format.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>

#include "chrome/look_kit.h"
#include "forms/form_style_gui.h"

namespace zelmot {

namespace {

// No title bar, moving or saved position, because the window is fitted to the display again on
// every frame.
constexpr ImGuiWindowFlags kFormFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBackground;

// The veil of a disabled pill, in the window's colour.
constexpr Color32 kVeilDark = Color32{27, 32, 40, 150}, kVeilLight = Color32{240, 243, 246, 150};
constexpr float kPillRadius = 9;

// While a box has the keyboard the toolkit edits a copy of its own and writes it back every
// frame, so a string changed from outside meanwhile (a recognition's result) would be
// overwritten unseen. Such a change ends the edit: the box shows the string, and a click
// starts editing it.
void end_edit_of_a_string_changed_outside(const char* id, const std::string& text) {
    const ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.ActiveId == 0 || g.ActiveId != ImGui::GetID(id)) return;
    const ImGuiInputTextState& edit = g.InputTextState;
    if (edit.ID == g.ActiveId && edit.TextAIsValid && std::strcmp(edit.TextA.Data, text.c_str()) != 0) ImGui::ClearActiveID();
}

}  // namespace

bool begin_form_window(const char* id, ImVec2 margins) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    // Begin reads these three values, so they are pushed before it and popped right after; the
    // form's contents then see the normal style again.
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, margins);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    const bool open = ImGui::Begin(id, nullptr, kFormFlags);
    ImGui::PopStyleVar(3);
    if (open) {
        // Over the whole window, not only the clip rectangle that the margins narrow.
        ImGui::PushClipRect(ImVec2(0, 0), io.DisplaySize, false);
        apply_app_style();
        ImGui::PopClipRect();
    }
    return open;
}

std::string maker_site_url() { return fmt::format("https://{}/", kMakerSiteHost); }

void show_form_footer(float row_width, const std::function<void()>& row) {
    // The footer reaches the window's edges, past the clip rectangle of the margins.
    ImGui::PushClipRect(ImVec2(0, 0), ImGui::GetIO().DisplaySize, false);
    // The row is aligned inside the footer's callback, where the available width is the footer's
    // own.
    show_dialog_footer([&] {
        align_row_right(row_width);
        row();
    });
    ImGui::PopClipRect();
}

void end_form_window() { ImGui::End(); }

// The last argument turns key repeat off, so holding Escape counts as one press.
bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

void align_row_right(float width) {
    const float avail = ImGui::GetContentRegionAvail().x;
    // With 400 available and a row of 120 the cursor moves 280 to the right; a row that does not
    // fit stays at the left.
    if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - width);
}

void row_label(const char* text, float height) {
    const ImVec2 row = ImGui::GetCursorScreenPos();
    // Centres the text in the row: height 25 and a text line of 13 give an offset of 6.
    ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + std::floor((height - ImGui::GetTextLineHeight()) * 0.5f)));
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
    // SameLine returns to the lowered text line, so the top of the row is restored for the widget
    // that follows.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row.y));
}

bool show_form_pill(const char* text, bool primary, float width, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const Response r = show_pill_button(text, primary, width);
    ImGui::EndDisabled();
    if (!enabled) {
        const Color32 veil = window_look().dark ? kVeilDark : kVeilLight;
        // Painted after the pill and over its rectangle, so the veil lies on top and fades it.
        ImGui::GetWindowDrawList()->AddRectFilled(r.min, r.max, IM_COL32(veil.r, veil.g, veil.b, veil.a), kPillRadius);
    }
    return r.clicked && enabled;
}

bool choice_box(const char* id, std::string& value, std::string_view shown, std::span<const ChoiceName> choices,
                float width) {
    ImGui::SetNextItemWidth(width);
    // A string_view need not end in a zero, which BeginCombo expects, hence the copy; the list
    // labels are copied for the same reason.
    const std::string preview(shown);
    // The arrow in the field's colours rather than the toolkit's button blue.
    const FieldPalette& palette = window_look().dark ? kFieldsDark : kFieldsLight;
    ImGui::PushStyleColor(ImGuiCol_Button, to_straight_u32(palette.active));
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, to_straight_u32(palette.active));
    const bool open = ImGui::BeginCombo(id, preview.c_str());
    // Popped before the early return, so the colour stack balances whether or not the list is
    // open.
    ImGui::PopStyleColor(2);
    // EndCombo may be called only when BeginCombo returned true.
    if (!open) return false;
    bool chosen = false;
    for (const ChoiceName& choice : choices) {
        const std::string label(choice.shown);
        // Picking the entry that is already selected also counts as chosen.
        if (ImGui::Selectable(label.c_str(), value == choice.value)) {
            value = std::string(choice.value);
            chosen = true;
        }
    }
    ImGui::EndCombo();
    return chosen;
}

bool input_text(const char* id, std::string& text) {
    end_edit_of_a_string_changed_outside(id, text);
    return ImGui::InputText(id, text.data(), text.capacity() + 1, ImGuiInputTextFlags_CallbackResize, resize_string_buffer, &text);
}

bool input_text_multiline(const char* id, std::string& text, ImVec2 size) {
    end_edit_of_a_string_changed_outside(id, text);
    return ImGui::InputTextMultiline(id, text.data(), text.capacity() + 1, size, ImGuiInputTextFlags_CallbackResize,
                                     resize_string_buffer, &text);
}

}  // namespace zelmot
