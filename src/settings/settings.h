// The one record of persisted user choices, and the table of its keys.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>

namespace zelmot {

// Field order is the file's key order. No key is validated: each reader applies its rule.
struct Settings {
    std::filesystem::path screenshot_dir;  // quick-save folder of screenshots and recordings
    std::string theme;                     // "dark", "light", anything else follows Windows
    bool screenshot_all_screens = false;
    bool monochrome_icon = false;
    std::string click_highlight_color;  // colour text of the click ring
    std::string last_tool;              // editor-owned
    uint32_t line_width = 3;            // editor-owned; the editor reads 0 as 1, above 28 as 28
    std::string color;                  // editor-owned
    std::string arrow_style;            // editor-owned
    bool minimize_to_tray = true;
    bool screenshot_two_buttons_enabled = true;  // false is quiet mode
    bool screenshot_hotkey_enabled = true;
    std::string screenshot_hotkey_combo;
    bool screenshot_on_tray_click = false;
    bool show_cursor_in_video = true;
    bool show_click_highlight = false;
    bool start_minimized = false;
    bool autostart_enabled = false;
    bool editor_ctrl_c_copy_enabled = true;
    bool editor_ctrl_s_save_enabled = true;
    std::string ocr_language;  // empty: the user's Windows language

    bool operator==(const Settings&) const = default;
};

inline constexpr const char* kSettingsTypeName = "struct Settings";

using SettingsField = std::variant<std::filesystem::path Settings::*, std::string Settings::*,
                                   bool Settings::*, uint32_t Settings::*>;

struct SettingsKey {
    const char* name;
    SettingsField field;
};

inline constexpr int kSettingsKeyCount = 21;

// Every key in declaration and file order; reader, writer and comparisons derive from it.
inline const std::array<SettingsKey, kSettingsKeyCount> kSettingsKeys = {{
    {"screenshot_dir", &Settings::screenshot_dir},
    {"theme", &Settings::theme},
    {"screenshot_all_screens", &Settings::screenshot_all_screens},
    {"monochrome_icon", &Settings::monochrome_icon},
    {"click_highlight_color", &Settings::click_highlight_color},
    {"last_tool", &Settings::last_tool},
    {"line_width", &Settings::line_width},
    {"color", &Settings::color},
    {"arrow_style", &Settings::arrow_style},
    {"minimize_to_tray", &Settings::minimize_to_tray},
    {"screenshot_two_buttons_enabled", &Settings::screenshot_two_buttons_enabled},
    {"screenshot_hotkey_enabled", &Settings::screenshot_hotkey_enabled},
    {"screenshot_hotkey_combo", &Settings::screenshot_hotkey_combo},
    {"screenshot_on_tray_click", &Settings::screenshot_on_tray_click},
    {"show_cursor_in_video", &Settings::show_cursor_in_video},
    {"show_click_highlight", &Settings::show_click_highlight},
    {"start_minimized", &Settings::start_minimized},
    {"autostart_enabled", &Settings::autostart_enabled},
    {"editor_ctrl_c_copy_enabled", &Settings::editor_ctrl_c_copy_enabled},
    {"editor_ctrl_s_save_enabled", &Settings::editor_ctrl_s_save_enabled},
    {"ocr_language", &Settings::ocr_language},
}};

inline constexpr const char* kDefaultClickHighlightColor = "#FFEB3B";
inline constexpr const char* kDefaultDrawingColor = "#FF0000";
inline constexpr const char* kDefaultHotkeyCombo = "alt+printscreen";

Settings make_default_settings();

// Copies the four keys the editor owns (tool, width, colour, arrow style) from `from`.
void keep_editor_owned_keys(Settings& into, const Settings& from);

}  // namespace zelmot
