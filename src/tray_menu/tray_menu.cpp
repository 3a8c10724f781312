/*
 * Builds the rows of the tray menu and maps the identifier the menu returns back to a command.
 * Both rely on array position, so the separators, written as empty entries, take up identifiers
 * too.
 */
#include "tray_menu/tray_menu.h"

namespace zelmot {
namespace {

TrayMenuItem row(std::string label, std::string_view icon, AppCommandTag tag) {
    return {std::move(label), &icon_asset(icon), command(tag)};
}

}  // namespace

TrayMenuItems build_tray_menu_items(bool quiet, const std::optional<std::string>& recording_label) {
    using T = AppCommandTag;
    // The recording and quiet-mode rows change only label and icon; their command is the same in
    // both states.
    return {{
        row("Показать", "icon-action-show", T::Show),
        {},
        row("Скриншот", "icon-action-screenshot", T::CaptureScreenshot),
        recording_label ? row(*recording_label, "icon-action-stop", T::CaptureVideo)
                        : row("Видео", "icon-action-video", T::CaptureVideo),
        quiet ? row("Тихий режим вкл.", "icon-action-speaker-off", T::ToggleQuietMode)
              : row("Тихий режим выкл.", "icon-action-speaker-on", T::ToggleQuietMode),
        {},
        row("Настройки", "icon-action-settings", T::ShowPreferences),
        row("О программе", "icon-action-about", T::ShowAbout),
        {},
        row("Выход", "icon-action-exit", T::Quit),
    }};
}

std::optional<AppCommand> tray_menu_choice(const TrayMenuItems& items, uint32_t identifier) {
    if (identifier < 1 || identifier > items.size()) return std::nullopt;
    // Identifier 3 gives items[2], the screenshot row; 2 lands on a separator, whose missing
    // command reads like a dismissal.
    return items[identifier - 1].command;
}

void report_tray_menu_result(const std::optional<AppCommand>& chosen, const CommandSender& commands,
                             const RepaintHandle& repaint) {
    commands.send(command(AppCommandTag::TrayMenuClosed));
    if (chosen) commands.send(*chosen);
    repaint.repaint();
}

}  // namespace zelmot
