/*
 * Draws the preferences form anew each frame and writes changes straight into the caller's working
 * copy of the settings, so nothing has to be gathered on saving. show_preferences_window settles
 * light or dark first, then lays out the footer and the scrolling body of cards, and returns the
 * clicks the caller must act on. Small helpers frame each card and turn pointers to bool members
 * into checkbox rows. Hotkey and language are kept as stored text and shown through lookup
 * functions, so a value outside the lists is still displayed and stays untouched until a row is
 * chosen.
 */
#include "forms/preferences_window_gui.h"

#define IMGUI_DEFINE_MATH_OPERATORS
#include <imgui.h>
#include <imgui_internal.h>

#include <fmt/format.h>

#include <array>
#include <string>

#include "chrome/look_kit.h"
#include "forms/form_style_gui.h"
#include "forms/form_window_gui.h"
#include "base/color_text.h"
#include "base/text_encoding.h"
#include "updates/update_check.h"

namespace zelmot {

namespace {

const ImVec2 kMargins{30, 24};
constexpr float kFooterButtonWidth = 120;
constexpr float kThemeButtonWidth = 84;
constexpr float kPillHeight = 36;  // the kit's pill buttons are this tall
constexpr float kComboWidth = 176;
constexpr float kGapAfterCard = 8;
constexpr Rgba8 kDefaultHighlight{0xFF, 0xEB, 0x3B, 255};
// The click preview: the ring as the recording draws it, on a dark screen.
const ImVec2 kPreviewSize{34, 30};
constexpr float kPreviewRadius = 5, kRingRadius = 10, kRingWidth = 3;
constexpr Color32 kPreviewFill = Color32::rgb(27, 35, 47);

constexpr std::array<ChoiceName, 4> kHotkeyChoices = {{
    {"alt+printscreen", "Alt+PrintScreen"},
    {"ctrl+alt+printscreen", "Ctrl+Alt+PrintScreen"},
    {"ctrl+shift+s", "Ctrl+Shift+S"},
    {"printscreen", "PrintScreen"},
}};

struct Theme {
    std::string_view value, shown;
};
constexpr std::array<Theme, 3> kThemes = {{{"auto", "Авто"}, {"light", "Светлая"}, {"dark", "Тёмная"}}};

struct Toggle {
    bool Settings::*setting;
    const char* label;
};

void toggles(Settings& working, std::initializer_list<Toggle> list) {
    for (const Toggle& t : list) show_checkbox_row(working.*t.setting, t.label);
}

void card(const char* title, const std::function<void()>& content) {
    show_card([&] {
        use_full_width();
        if (title) show_card_title(title);
        content();
    });
}

// The pill whose value equals the stored theme is drawn as the primary one; a theme that is none
// of the three leaves them all plain, although the window then follows the system. A click stores
// the value at once, but the look was settled before the body, so the preview turns with the next
// frame.
void theme_row(Settings& working) {
    row_label("Тема приложения:", kPillHeight);
    for (size_t i = 0; i < kThemes.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        const std::string shown(kThemes[i].shown);
        if (show_pill_button(shown, working.theme == kThemes[i].value, kThemeButtonWidth).clicked) {
            working.theme = std::string(kThemes[i].value);
        }
    }
}

void highlight_row(Settings& working) {
    const float height = 32;  // the swatch button's height
    row_label("Цвет подсветки кликов", height);
    const std::optional<Rgb> parsed = parse_color_text(working.click_highlight_color);
    Rgba8 colour = parsed ? Rgba8{parsed->r, parsed->g, parsed->b, 255} : kDefaultHighlight;
    // A text that does not parse stays as it is until a colour is chosen.
    if (show_color_swatch_button(colour)) working.click_highlight_color = format_color_hex(colour);
    ImGui::SameLine();
    const ImVec2 row = ImGui::GetCursorScreenPos();
    // The preview is 2 points shorter than the row, so it starts (32 - 30) / 2 = 1 point below the
    // row's top.
    const ImVec2 min(row.x, row.y + std::floor((height - kPreviewSize.y) * 0.5f));
    ImGui::SetCursorScreenPos(min);
    ImGui::Dummy(kPreviewSize);
    ImDrawList* painter = ImGui::GetWindowDrawList();
    painter->AddRectFilled(min, min + kPreviewSize, to_straight_u32(kPreviewFill), kPreviewRadius);
    painter->AddCircle(min + kPreviewSize * 0.5f, kRingRadius, IM_COL32(colour.r, colour.g, colour.b, 255), 0, kRingWidth);
    ImGui::SameLine();
    // SameLine goes back to the preview's top, which was shifted down, so the label takes only its
    // x from there and returns to the row's own y.
    ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x, row.y));
    row_label("Пример", height);
    // row_label leaves the cursor beside the label, so the row has to be ended here or the next
    // setting would join it.
    ImGui::NewLine();
}

void folder_rows(Settings& working, bool folder_pick_running, PreferencesClicks& clicks) {
    ImGui::TextUnformatted("Скриншоты и записи сохраняются в эту папку");
    const std::string folder = path_to_display(working.screenshot_dir);
    // A wrap position of 0 wraps at the content's right edge, so a long path breaks into lines
    // rather than running out of the card.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(folder.c_str());
    ImGui::PopTextWrapPos();
    ImGui::BeginDisabled(folder_pick_running);
    const bool picked = show_icon_text_button(icon_asset("icon-action-open"), "Выбрать папку…").add().clicked;
    ImGui::EndDisabled();
    if (picked && !folder_pick_running) clicks.pick_folder = true;
}

void version_row() {
    const std::string version = fmt::format("Версия {}", kProgramVersion);
    ImGui::TextUnformatted(version.c_str());
    ImGui::SameLine();
    show_link(kMakerName, maker_site_url());
}

void gap_after_card() { ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kGapAfterCard); }

}  // namespace

std::span<const ChoiceName> hotkey_choices() { return kHotkeyChoices; }
std::span<const ChoiceName> ocr_language_choices() { return kOcrLanguageChoices; }

std::string_view hotkey_shown_as(std::string_view value) { return choice_shown_as(kHotkeyChoices, value); }

// Unlike the hotkey box this does not look the tag up, so a listed tag is shown as the tag too.
// Entry 0 must stay the one for the empty tag. The result may be a view of the argument, which
// then has to outlive it.
std::string_view ocr_language_shown_as(std::string_view tag) { return tag.empty() ? kOcrLanguageChoices[0].shown : tag; }

void show_preferences_body(Settings& working, bool folder_pick_running, PreferencesClicks& clicks) {
    const FieldColors fields;
    card("Внешний вид", [&] {
        theme_row(working);
        toggles(working, {{&Settings::monochrome_icon, "Монохромная иконка в трее"}});
    });
    gap_after_card();
    card("Поведение приложения", [&] {
        toggles(working, {{&Settings::minimize_to_tray, "Сворачивать в трей при закрытии"},
                          {&Settings::screenshot_two_buttons_enabled, "Скриншот по двум кнопкам мыши (ЛКМ+ПКМ)"},
                          {&Settings::screenshot_all_screens, "Скриншот всех экранов"},
                          {&Settings::screenshot_hotkey_enabled, "Горячая клавиша скриншота"}});
        row_label("Комбинация клавиш:", ImGui::GetFrameHeight());
        choice_box("##hotkey", working.screenshot_hotkey_combo, hotkey_shown_as(working.screenshot_hotkey_combo), kHotkeyChoices,
                   kComboWidth);
        toggles(working, {{&Settings::autostart_enabled, "Запускать при входе в систему"},
                          {&Settings::start_minimized, "Запускать свёрнутым в трей"},
                          {&Settings::screenshot_on_tray_click, "Скриншот по щелчку в трее"}});
    });
    gap_after_card();
    card("Запись и редактор", [&] {
        toggles(working, {{&Settings::show_cursor_in_video, "Показывать курсор на видео"},
                          {&Settings::show_click_highlight, "Подсвечивать щелчки на видео"},
                          {&Settings::editor_ctrl_c_copy_enabled, "Копировать скриншот по Ctrl+C"},
                          {&Settings::editor_ctrl_s_save_enabled, "Сохранять скриншот по Ctrl+S"}});
        // The colour row is drawn only while the highlight is on; the stored colour is kept while
        // it is off.
        if (working.show_click_highlight) highlight_row(working);
        row_label("Язык OCR", ImGui::GetFrameHeight());
        choice_box("##ocr-language", working.ocr_language, ocr_language_shown_as(working.ocr_language), kOcrLanguageChoices,
                   kComboWidth);
    });
    gap_after_card();
    card("Папка для сохранения", [&] { folder_rows(working, folder_pick_running, clicks); });
    card(nullptr, [] { version_row(); });
}

PreferencesClicks show_preferences_window(Settings& working, bool folder_pick_running, bool system_dark) {
    // This window previews the chosen theme; the others change once it is saved.
    bool& dark = window_look().dark;
    // The host writes the look again as each window's frame begins, so this change does not reach
    // the others. With "light" on a dark system wanted is false; with "auto" it is system_dark.
    const bool wanted = working.theme == "dark" ? true : working.theme == "light" ? false : system_dark;
    if (dark != wanted) dark = wanted;

    PreferencesClicks clicks;
    if (begin_form_window("##preferences", kMargins)) {
        const float row = 2 * kFooterButtonWidth + ImGui::GetStyle().ItemSpacing.x;
        show_form_footer(row, [&] {
            if (show_pill_button("Сохранить", true, kFooterButtonWidth).clicked) clicks.save = true;
            ImGui::SameLine();
            if (show_pill_button("Отмена", false, kFooterButtonWidth).clicked) clicks.cancel = true;
        });
        // BeginChild reads a height of 0 as all the space left and a negative one as a distance
        // from the bottom, so a window too low for the body is held at 1: 20 left less the margin
        // of 24 gives -4, which becomes 1.
        const float height = ImGui::GetContentRegionAvail().y - kMargins.y;
        if (ImGui::BeginChild("##preferences-scroll", ImVec2(0, std::max(height, 1.0f)), false, ImGuiWindowFlags_NoBackground)) {
            show_preferences_body(working, folder_pick_running, clicks);
        }
        // EndChild is required whatever BeginChild returned.
        ImGui::EndChild();
    }
    end_form_window();
    return clicks;
}

}  // namespace zelmot
