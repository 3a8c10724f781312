/*
 * Draws one frame of the about window and collects the user's clicks in an AboutClicks that starts
 * out all false. show_about_window opens the window, lays the footer first and then the body, and
 * both only ever set flags to true. The caller acts on the returned flags, so nothing here starts
 * a check, an installation or a close.
 */
#include "forms/about_window_gui.h"

#include <imgui.h>

#include <fmt/format.h>

#include "chrome/look_constants.h"
#include "chrome/look_kit.h"
#include "forms/form_window_gui.h"
#include "updates/update_check.h"

namespace zelmot {

namespace {

constexpr float kMargin = 24;
constexpr float kCloseWidth = 120;
constexpr float kInstallWidth = 181, kCheckWidth = 175;
constexpr float kProductNameSize = look::kAboutProductNameSize;
constexpr float kLogoSide = 30;  // the kit paints the logo this tall
constexpr float kGapAfterVersion = 4;

// The name is written straight into the draw list, which takes no layout space, so the row's size
// is reserved by hand at the end.
void logo_row() {
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    paint_app_logo();
    ImFont* font = kit_fonts().about_title ? kit_fonts().about_title : ImGui::GetFont();  // bold
    const char* name = "Zelmot";
    const ImVec2 size = font->CalcTextSizeA(kProductNameSize, FLT_MAX, 0, name);
    const float x = origin.x + kLogoSide + ImGui::GetStyle().ItemSpacing.x;
    const Color32 ink = window_look().dark ? look::kStrongTextDark : look::kStrongTextLight;
    // Centres the name on the logo: a text 20 high starts 5 below the row's top. The floor drops a
    // fractional offset.
    ImGui::GetWindowDrawList()->AddText(font, kProductNameSize, ImVec2(x, origin.y + std::floor((kLogoSide - size.y) * 0.5f)),
                                        to_straight_u32(ink), name);
    // Back to the row's start, so that one item covers logo, gap and name and the next line begins
    // below the taller of the two.
    ImGui::SetCursorScreenPos(origin);
    ImGui::Dummy(ImVec2(x - origin.x + size.x, std::max(kLogoSide, size.y)));
}

}  // namespace

void show_about_body(const AboutView& view, AboutClicks& clicks) {
    logo_row();
    const std::string version = fmt::format("Версия {}", kProgramVersion);
    ImGui::TextUnformatted(version.c_str());
    ImGui::SetCursorPosY(ImGui::GetCursorPosY() + kGapAfterVersion);
    show_card([] {
        use_full_width();
        ImGui::TextUnformatted("Скриншоты, редактирование и запись экрана.");
        show_link(fmt::format("Сайт разработчика — {}", kMakerSiteHost), maker_site_url());
        ImGui::TextUnformatted("Связаться с разработчиком");
        show_link(kMakerContactAddress, fmt::format("mailto:{}", kMakerContactAddress));
    });
    // An error text can be longer than the window is wide: it wraps, the buttons move down.
    ImGui::PushTextWrapPos(0.0f);
    ImGui::TextUnformatted(view.update_status.c_str());
    ImGui::PopTextWrapPos();
    // Without an installable version the button is not drawn at all; during a running task it is
    // drawn but disabled.
    if (view.install_possible && show_form_pill("Установить обновление", true, kInstallWidth, !view.update_task_running)) {
        clicks.install_update = true;
    }
    if (show_form_pill("Проверить обновления", false, kCheckWidth, !view.update_task_running)) clicks.check_for_updates = true;
}

AboutClicks show_about_window(const AboutView& view, bool close_requested) {
    AboutClicks clicks;
    // Set before drawing, so a close request counts even when the window's content is skipped.
    clicks.close = close_requested || escape_pressed();
    if (begin_form_window("##about", ImVec2(kMargin, kMargin))) {
        show_form_footer(kCloseWidth, [&] {
            if (show_pill_button("Закрыть", false, kCloseWidth).clicked) clicks.close = true;
        });
        show_about_body(view, clicks);
    }
    // Outside the condition because Dear ImGui needs an End for every Begin, including one that
    // returned false.
    end_form_window();
    return clicks;
}

}  // namespace zelmot
