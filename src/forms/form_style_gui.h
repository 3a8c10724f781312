// Colours the secondary windows' bodies share on top of the look kit: text fields, sliders
// and combo boxes get a visible frame on the light cards (the toolkit's light frames are
// white, like the cards), and the colour popup takes the card's colours.
#pragma once

#include <imgui.h>

#include "chrome/look_colors.h"
#include "chrome/look_kit.h"

namespace zelmot {

struct FieldPalette {
    Color32 frame, hovered, active, grab;
};
inline constexpr FieldPalette kFieldsDark{Color32::rgb(28, 39, 54), Color32::rgb(36, 50, 68), Color32::rgb(44, 61, 83), Color32::rgb(109, 168, 222)};
inline constexpr FieldPalette kFieldsLight{Color32::rgb(233, 239, 247), Color32::rgb(223, 232, 244), Color32::rgb(212, 225, 241), Color32::rgb(79, 140, 201)};

// While alive, frames of fields (text boxes, sliders, combo boxes) and the lists of combo
// boxes use the form's colours.
class FieldColors {
public:
    FieldColors() {
        const FieldPalette& p = window_look().dark ? kFieldsDark : kFieldsLight;
        ImGui::PushStyleColor(ImGuiCol_FrameBg, to_straight_u32(p.frame));
        ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, to_straight_u32(p.hovered));
        ImGui::PushStyleColor(ImGuiCol_FrameBgActive, to_straight_u32(p.active));
        ImGui::PushStyleColor(ImGuiCol_SliderGrab, to_straight_u32(p.grab));
        ImGui::PushStyleColor(ImGuiCol_SliderGrabActive, to_straight_u32(p.grab));
        ImGui::PushStyleColor(ImGuiCol_PopupBg, to_straight_u32(window_look().dark ? Color32::rgb(35, 46, 61) : Color32::rgb(248, 251, 255)));
        ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1.0f);
        ImGui::PushStyleColor(ImGuiCol_Border, to_straight_u32(window_look().dark ? Color32::rgb(71, 87, 107) : Color32::rgb(190, 204, 222)));
    }
    ~FieldColors() {
        ImGui::PopStyleColor(7);
        ImGui::PopStyleVar();
    }
    FieldColors(const FieldColors&) = delete;
    FieldColors& operator=(const FieldColors&) = delete;
};

}  // namespace zelmot
