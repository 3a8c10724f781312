// The colour dialog in a colour swatch button's popup: the colour it started from and the
// new one, a quick palette, the recently chosen colours, red, green and blue sliders and a
// hexadecimal text. The edited colour changes only when the user confirms with "Выбрать".
#pragma once

#include <imgui.h>

#include <string_view>
#include <vector>

#include "base/rgba_bitmap.h"

namespace zelmot {

// One frame of the dialog inside the popup `popup_id`; on "Выбрать" stores the chosen colour
// in `colour`, sets `changed` when it differs and closes the popup.
void show_color_dialog(ImGuiID popup_id, Rgba8& colour, bool& changed);

// Makes every swatch button's popup show this dialog.
void install_color_dialog();

// Shared by every colour popup of the process, most recent first, until the program ends.
inline constexpr std::string_view kRecentColorsId = "recent-palette-colors";
inline constexpr size_t kMaxRecentColors = 12;
// The list with `chosen` moved (or added) to the front, at most kMaxRecentColors long.
std::vector<Rgba8> remember_recent_color(std::vector<Rgba8> recent, Rgba8 chosen);

}  // namespace zelmot
