// The preferences window's body: cards of toggles and choices bound to a working copy of the
// settings, a footer with "Сохранить" and "Отмена". The controls write into the copy; what
// the user asked for beyond that (save, cancel, pick a folder) is reported to the window's
// callback, which sends the messages.
#pragma once

#include <span>
#include <string_view>

#include "forms/form_choices.h"
#include "settings/settings.h"

namespace zelmot {

struct PreferencesClicks {
    bool save = false;         // "Сохранить"
    bool cancel = false;       // "Отмена"
    bool pick_folder = false;  // "Выбрать папку…"
};

// One frame of the window over `working`. Its look follows the copy's theme; a theme that
// is neither "light" nor "dark" shows `system_dark`.
PreferencesClicks show_preferences_window(Settings& working, bool folder_pick_running, bool system_dark);
void show_preferences_body(Settings& working, bool folder_pick_running, PreferencesClicks& clicks);

std::span<const ChoiceName> hotkey_choices();
std::span<const ChoiceName> ocr_language_choices();
// The closed hotkey box: the name of a listed value, else the value itself.
std::string_view hotkey_shown_as(std::string_view value);
// The closed language box: the tag itself, "Язык Windows" for the empty tag.
std::string_view ocr_language_shown_as(std::string_view tag);

}  // namespace zelmot
