/*
 * Runs the colour popup around a single piece of state, the hexadecimal text kept in the GUI
 * memory under the popup's key. Each frame reads that text, derives the working colour from it,
 * lets swatches, sliders and the text box rewrite it, and stores it again at the end. The caller's
 * colour and the shared recent list change only on confirmation. Because the working colour is
 * taken before the widgets run, an edit reaches the preview swatch and sliders on the next frame.
 */
#include "forms/color_dialog_gui.h"

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "chrome/look_kit.h"
#include "forms/form_style_gui.h"
#include "forms/form_window_gui.h"
#include "base/color_text.h"
#include "host/gui_memory.h"

namespace zelmot {

namespace {

constexpr float kContentWidth = 280;
const ImVec2 kCompareSwatch{40, 25};
const ImVec2 kPaletteSwatch{32, 24};
const ImVec2 kRecentSwatch{26, 22};
constexpr float kHexBoxWidth = 100;
constexpr float kCancelWidth = 100, kChooseWidth = 110;
// The palette loop passes this count for each row, so the palette's size must stay a multiple of
// it: 12 colours make two rows.
constexpr size_t kPaletteRow = 6;
// The colour text of a confirmable choice: "#" and six hexadecimal digits.
constexpr size_t kColorTextLength = 7;

constexpr std::array<Rgba8, 12> kQuickPalette = {{
    {0xFF, 0x00, 0x00, 255}, {0xFF, 0x88, 0x00, 255}, {0xFF, 0xDD, 0x00, 255},
    {0x88, 0xFF, 0x00, 255}, {0x00, 0xCC, 0x88, 255}, {0x00, 0xCC, 0xFF, 255},
    {0x00, 0x88, 0xFF, 255}, {0x66, 0x33, 0xFF, 255}, {0xFF, 0x00, 0xAA, 255},
    {0xFF, 0xFF, 0xFF, 255}, {0x88, 0x88, 0x88, 255}, {0x00, 0x00, 0x00, 255},
}};

// The popup takes the colours of a card.
constexpr Color32 kPopupDark = Color32::rgb(35, 46, 61), kPopupLight = Color32::rgb(248, 251, 255);
constexpr Color32 kPopupEdgeDark = Color32::rgb(71, 87, 107), kPopupEdgeLight = Color32::rgb(190, 204, 222);

// Must run before the popup's other items, since later drawing in the same list lands on top. The
// clip rectangle is not intersected with the current one, so the fill also covers the window's
// padding.
void paint_popup_background() {
    const bool dark = window_look().dark;
    const ImVec2 min = ImGui::GetWindowPos(), max = min + ImGui::GetWindowSize();
    ImDrawList* painter = ImGui::GetWindowDrawList();
    ImGui::PushClipRect(min, max, false);
    painter->AddRectFilled(min, max, to_straight_u32(dark ? kPopupDark : kPopupLight));
    painter->AddRect(min, max, to_straight_u32(dark ? kPopupEdgeDark : kPopupEdgeLight));
    ImGui::PopClipRect();
}

// The dialog edits red, green and blue only, so alpha is dropped wherever a colour enters it.
Rgba8 opaque(Rgba8 c) { return {c.r, c.g, c.b, 255}; }

// The typed text's colour when it can be confirmed.
std::optional<Rgba8> confirmable_color(const std::string& typed) {
    // Half-typed text stops here, before parsing, and so cannot be confirmed.
    if (typed.size() != kColorTextLength) return std::nullopt;
    const std::optional<Rgb> rgb = parse_color_text(typed);
    if (!rgb) return std::nullopt;
    return Rgba8{rgb->r, rgb->g, rgb->b, 255};
}

// A row of swatches; returns the colour clicked, if any.
std::optional<Rgba8> swatch_row(const Rgba8* colours, size_t count, ImVec2 size) {
    std::optional<Rgba8> clicked;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) ImGui::SameLine();
        if (show_color_swatch(colours[i], size.x, size.y).clicked) clicked = colours[i];
    }
    return clicked;
}

}  // namespace

std::vector<Rgba8> remember_recent_color(std::vector<Rgba8> recent, Rgba8 chosen) {
    // Removing the colour first keeps the list free of duplicates: choosing B in A, B, C gives B,
    // A, C.
    std::erase(recent, chosen);
    recent.insert(recent.begin(), chosen);
    // A thirteenth colour pushes out the last one, the least recently chosen.
    if (recent.size() > kMaxRecentColors) recent.resize(kMaxRecentColors);
    return recent;
}

void show_color_dialog(ImGuiID popup_id, Rgba8& colour, bool& changed) {
    GuiMemory& store = gui_memory();
    const std::string key = color_dialog_hex_key(popup_id);
    const std::string* stored = store.get<std::string>(key);
    // With no text stored for this popup, editing starts from the caller's colour.
    std::string typed = stored ? *stored : format_color_hex(colour);
    const std::optional<Rgba8> typed_color = confirmable_color(typed);
    // While the typed text is incomplete, the preview and the sliders fall back to the caller's
    // colour.
    const Rgba8 working = typed_color.value_or(opaque(colour));

    ImGui::PushID("color-dialog");
    paint_popup_background();
    const FieldColors fields;
    ImGui::Dummy(ImVec2(kContentWidth, 0));  // fixes the popup's width
    show_card_title("Выбор цвета");

    row_label("Было", kCompareSwatch.y);
    // A click on the old colour discards the edits by putting its text back.
    if (show_color_swatch(colour, kCompareSwatch.x, kCompareSwatch.y).clicked) typed = format_color_hex(colour);
    ImGui::SameLine();
    row_label("Новый цвет", kCompareSwatch.y);
    show_color_swatch(working, kCompareSwatch.x, kCompareSwatch.y);

    ImGui::TextUnformatted("Быстрый выбор");
    for (size_t row = 0; row < kQuickPalette.size(); row += kPaletteRow) {
        if (auto picked = swatch_row(kQuickPalette.data() + row, kPaletteRow, kPaletteSwatch)) typed = format_color_hex(*picked);
    }

    const auto* recent = store.get<std::vector<Rgba8>>(kRecentColorsId);
    if (recent && !recent->empty()) {
        ImGui::TextUnformatted("Последние цвета");
        if (auto picked = swatch_row(recent->data(), recent->size(), kRecentSwatch)) typed = format_color_hex(*picked);
    }

    // The sliders start from the working colour, so moving one keeps the other two: 255, 136, 0
    // with G dragged to 0 gives 255, 0, 0.
    int channels[3] = {working.r, working.g, working.b};
    const char* const names[3] = {"R", "G", "B"};
    ImGui::PushItemWidth(kContentWidth - ImGui::CalcTextSize("R").x - ImGui::GetStyle().ItemInnerSpacing.x);
    for (int i = 0; i < 3; ++i) {
        // A slider also accepts typed numbers; the clamp flag keeps those within 0 to 255, so the
        // narrowing to uint8_t cannot wrap.
        if (ImGui::SliderInt(names[i], &channels[i], 0, 255, "%d", ImGuiSliderFlags_AlwaysClamp)) {
            typed = format_color_hex(Rgba8{uint8_t(channels[0]), uint8_t(channels[1]), uint8_t(channels[2]), 255});
        }
    }
    ImGui::PopItemWidth();

    row_label("HEX", ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(kHexBoxWidth);
    input_text("##hex", typed);

    if (show_pill_button("Отмена", false, kCancelWidth).clicked) ImGui::CloseCurrentPopup();
    // Tested on the text as it stands after this frame's edits, so a box just cleared
    // never confirms the colour it held before.
    if (const std::optional<Rgba8> chosen = confirmable_color(typed)) {
        ImGui::SameLine();
        if (show_pill_button("Выбрать", true, kChooseWidth).clicked) {
            // Compared before the colour is overwritten. Alpha counts too: confirming the same red
            // over a half-transparent one reports a change, because the choice is always opaque.
            changed = *chosen != colour;
            colour = *chosen;
            // Works on a copy, as the stored list is reached through a const pointer and is
            // replaced as a whole.
            std::vector<Rgba8> list = recent ? *recent : std::vector<Rgba8>{};
            store.put(kRecentColorsId, remember_recent_color(std::move(list), *chosen));
            ImGui::CloseCurrentPopup();
        }
    }
    ImGui::PopID();
    // One write after all widgets carries this frame's last edit into the next frame.
    store.put(key, std::move(typed));
}

void install_color_dialog() { set_color_dialog(show_color_dialog); }

}  // namespace zelmot
