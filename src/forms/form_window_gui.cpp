#include "forms/form_window_gui.h"

#include <fmt/format.h>

#include <cmath>

#include "chrome/look_kit.h"

namespace zelmot {

namespace {

constexpr ImGuiWindowFlags kFormFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                        ImGuiWindowFlags_NoBackground;

}  // namespace

bool begin_form_window(const char* id, ImVec2 margins) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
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
    show_dialog_footer([&] {
        align_row_right(row_width);
        row();
    });
    ImGui::PopClipRect();
}

void end_form_window() { ImGui::End(); }

bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

void align_row_right(float width) {
    const float avail = ImGui::GetContentRegionAvail().x;
    if (avail > width) ImGui::SetCursorPosX(ImGui::GetCursorPosX() + avail - width);
}

void row_label(const char* text, float height) {
    const ImVec2 row = ImGui::GetCursorScreenPos();
    ImGui::SetCursorScreenPos(ImVec2(row.x, row.y + std::floor((height - ImGui::GetTextLineHeight()) * 0.5f)));
    ImGui::TextUnformatted(text);
    ImGui::SameLine();
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row.y));
}

}  // namespace zelmot
