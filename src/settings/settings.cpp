/*
 * Supplies the settings used where a file gives none, and carries the editor's four choices from
 * one record into another without touching the rest of the target.
 */
#include "settings/settings.h"

#include "base/platform.h"

namespace zelmot {

Settings make_default_settings() {
    Settings s;
    // The known-folder location of the desktop is deliberately not consulted.
    auto profile = env_path("USERPROFILE");
    // Without USERPROFILE the folder is Desktop under the temporary folder.
    s.screenshot_dir = (profile ? *profile : temp_folder()) / "Desktop";
    s.theme = "auto";
    s.click_highlight_color = kDefaultClickHighlightColor;
    s.last_tool = "arrow";
    s.line_width = 3;
    s.color = kDefaultDrawingColor;
    s.arrow_style = "Обычная";
    s.screenshot_hotkey_combo = kDefaultHotkeyCombo;
    s.ocr_language.clear();
    return s;
}

void keep_editor_owned_keys(Settings& into, const Settings& from) {
    into.last_tool = from.last_tool;
    into.line_width = from.line_width;
    into.color = from.color;
    into.arrow_style = from.arrow_style;
}

}  // namespace zelmot
