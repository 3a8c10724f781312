// The application style, the glass background and its reflection texture and the checkbox
// row.
#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include <algorithm>

#include "chrome/look_constants.h"
#include "chrome/look_kit.h"

namespace zelmot {

// [SECTION] Style

namespace {

constexpr Color32 kTextDark = Color32::rgb(238, 243, 250), kTextLight = Color32::rgb(32, 45, 63);
constexpr Color32 kPanelDark = Color32::rgb(23, 31, 44), kPanelLight = Color32::rgb(230, 238, 249);
constexpr Color32 kSelectionDark = Color32::rgb(51, 109, 162), kSelectionLight = Color32::rgb(189, 221, 249);
constexpr float kItemSpacingX = 8, kItemSpacingY = 9;
constexpr float kMinWidgetHeight = 31;
constexpr float kCheckboxSize = 19, kCheckboxGap = 9;
constexpr float kWidgetRadius = 7;

// Reflection texture: 3 × 6 greys, bright at the top, darkest in the lower third.
constexpr std::string_view kReflectionId = "editor-glass-light";
constexpr uint8_t kReflectionGreys[6][3] = {
    {242, 255, 247}, {215, 235, 222}, {171, 196, 185}, {143, 171, 162}, {129, 150, 152}, {153, 175, 180},
};
// Out of 255: the reflection covers the fill by about 13% in dark mode and 16% in light mode.
constexpr uint8_t kSheenAlphaDark = 32, kSheenAlphaLight = 40;

struct CheckboxColors {
    Color32 outline, checked, unchecked;
};
constexpr CheckboxColors kCheckboxDark{Color32::rgb(135, 158, 183), Color32::rgb(39, 118, 184), Color32::rgb(25, 36, 51)};
constexpr CheckboxColors kCheckboxLight{Color32::rgb(129, 150, 175), Color32::rgb(39, 118, 184), Color32::rgb(246, 250, 255)};
constexpr float kCheckboxRadius = 5, kCheckMarkWidth = 1.8f;

ImVec4 to_vec4(Color32 c) {
    ImU32 u = to_straight_u32(c);
    return ImGui::ColorConvertU32ToFloat4(u);
}

}  // namespace

// Reads the live style, so the result follows apply_app_style() and also a text colour pushed at
// the time of the call. The shifts rely on the toolkit's default packing, with red in the lowest
// byte.
Color32 app_text_color() {
    ImVec4 t = ImGui::GetStyle().Colors[ImGuiCol_Text];
    ImU32 u = ImGui::ColorConvertFloat4ToU32(t);
    return Color32::unmultiplied(uint8_t(u), uint8_t(u >> 8), uint8_t(u >> 16), uint8_t(u >> 24));
}

Color32 idle_text_color() { return window_look().dark ? look::kIdleTextDark : look::kIdleTextLight; }

// Call it inside a frame and before the widgets it should affect: the padding depends on the
// current font size, and the background goes into the draw list at this point, so whatever was
// drawn there earlier would be covered.
void apply_app_style() {
    const bool dark = window_look().dark;
    ImGuiStyle& style = ImGui::GetStyle();
    // The toolkit's own colours for the chosen visuals, then ours on top.
    if (dark) {
        ImGui::StyleColorsDark(&style);
    } else {
        ImGui::StyleColorsLight(&style);
    }
    style.Colors[ImGuiCol_Text] = to_vec4(dark ? kTextDark : kTextLight);
    style.Colors[ImGuiCol_WindowBg] = to_vec4(dark ? kPanelDark : kPanelLight);
    style.Colors[ImGuiCol_TextSelectedBg] = to_vec4(dark ? kSelectionDark : kSelectionLight);
    style.Colors[ImGuiCol_Header] = to_vec4(dark ? kSelectionDark : kSelectionLight);
    style.ItemSpacing = {kItemSpacingX, kItemSpacingY};
    style.ItemInnerSpacing.x = kCheckboxGap;
    // A 13-pixel font gets (31 - 13) / 2 = 9 above and below, which makes 31. From 25 pixels up,
    // the floor of 3 takes over and widgets grow past the minimum.
    style.FrameRounding = kWidgetRadius;
    // The toolkit sizes widgets by their text; frame padding brings them to the minimum height.
    style.FramePadding.y = std::max(3.0f, (kMinWidgetHeight - ImGui::GetFontSize()) * 0.5f);

    ImGuiWindow* window = ImGui::GetCurrentWindow();
    ImDrawList* painter;
    ImVec2 min, max;
    // The fallback window is the implicit one that is current outside any Begin/End pair. In that
    // case the glass covers the whole display, behind all windows.
    if (window && !window->IsFallbackWindow) {
        painter = window->DrawList;
        min = window->Pos;
        max = window->Pos + window->Size;
    } else {
        painter = ImGui::GetBackgroundDrawList();
        min = {0, 0};
        max = ImGui::GetIO().DisplaySize;
    }
    paint_glass_background(painter, min, max, dark ? kPanelDark : kPanelLight);
}

// The stored shared_ptr keeps the texture alive between frames, so the upload happens once. A
// failed upload stores nothing, and callers must accept a null result.
ImTextureID glass_reflection_texture() {
    GuiMemory& store = gui_memory();
    if (auto* tex = store.get<std::shared_ptr<GuiTexture>>(kReflectionId)) return (*tex)->id();
    RgbaBitmap image(3, 6);
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 3; ++x) {
            uint8_t v = kReflectionGreys[y][x];
            image.set(x, y, {v, v, v, 255});
        }
    }
    std::shared_ptr<GuiTexture> tex = GuiTexture::upload(image);
    if (!tex) return nullptr;  // no renderer yet: try again next frame
    store.put(kReflectionId, tex);
    return tex->id();
}

void paint_glass_background(ImDrawList* painter, ImVec2 min, ImVec2 max, Color32 fill) {
    ImTextureID reflection = glass_reflection_texture();
    // The plain fill comes first, so the area is covered even while there is no texture.
    painter->AddRectFilled(min, max, to_straight_u32(fill));
    if (!reflection) return;
    uint8_t a = window_look().dark ? kSheenAlphaDark : kSheenAlphaLight;
    // The greys are opaque, so the tint's alpha alone sets their strength. In dark mode a grey of
    // 255 over the panel's red of 23 gives about 23 + 232 * 32 / 255 = 52.
    painter->AddImage(reflection, min, max, {0, 0}, {1, 1}, IM_COL32(255, 255, 255, a));
}

// [SECTION] Checkbox row

int resize_string_buffer(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        // UserData must point to the std::string being edited. Resizing may move its storage, so
        // Buf has to be set again or the toolkit would go on writing to the old block. BufTextLen
        // leaves out the terminator, which std::string keeps by itself.
        text->resize(size_t(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

void show_checkbox_row(bool& value, std::string_view label) {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    if (window->SkipItems) return;
    const ImGuiStyle& style = ImGui::GetStyle();
    const CheckboxColors& colors = window_look().dark ? kCheckboxDark : kCheckboxLight;
    const char* text = label.data();
    const char* text_end = label.data() + label.size();
    // The label is also the identity: two rows with the same label in one ID scope would collide.
    // Text after "##" counts for the ID but is neither measured nor drawn.
    const ImGuiID id = window->GetID(text, text_end);
    const ImVec2 text_size = ImGui::CalcTextSize(text, text_end, true);
    const float height = std::max(ImGui::GetFrameHeight(), kCheckboxSize);
    const ImVec2 pos = window->DC.CursorPos;
    // Without visible text the row is just the box, 19 wide, with no gap.
    const float width = kCheckboxSize + (text_size.x > 0 ? style.ItemInnerSpacing.x + text_size.x : 0);
    const ImRect bb(pos, pos + ImVec2(width, height));
    // The layout advances before the clipping test, so a row scrolled out of view still takes its
    // space and the rows below stay put.
    ImGui::ItemSize(bb, style.FramePadding.y);
    if (!ImGui::ItemAdd(bb, id)) return;

    bool hovered = false, held = false;
    const bool checked = value;  // this frame shows the state it started with
    // The hit area is the whole row, label and gap included, and not just the box.
    if (ImGui::ButtonBehavior(bb, id, &hovered, &held)) {
        value = !value;
        ImGui::MarkItemEdited(id);
    }
    ImDrawList* painter = window->DrawList;
    // In a row 31 high the box starts (31 - 19) / 2 = 6 down. Rounding down keeps that offset
    // whole, so the outline stays sharp.
    const ImVec2 box_min(pos.x, pos.y + std::floor((height - kCheckboxSize) * 0.5f));
    const ImVec2 box_max = box_min + ImVec2(kCheckboxSize, kCheckboxSize);
    painter->AddRectFilled(box_min, box_max, to_straight_u32(checked ? colors.checked : colors.unchecked), kCheckboxRadius);
    painter->AddRect(box_min, box_max, to_straight_u32(colors.outline), kCheckboxRadius, 0, 1.0f);
    if (checked) {
        const float s = kCheckboxSize;
        // The tick as fractions of the box: from about (4.6, 9.9) down to (8.2, 13.3), then up to
        // (14.6, 5.9) in a box of 19.
        ImVec2 mark[3] = {box_min + ImVec2(s * 0.24f, s * 0.52f), box_min + ImVec2(s * 0.43f, s * 0.70f), box_min + ImVec2(s * 0.77f, s * 0.31f)};
        painter->AddPolyline(mark, 3, IM_COL32_WHITE, 0, kCheckMarkWidth);
    }
    if (text_size.x > 0) {
        ImGui::RenderText(ImVec2(box_max.x + style.ItemInnerSpacing.x, pos.y + (height - text_size.y) * 0.5f), text, text_end);
    }
}

}  // namespace zelmot
