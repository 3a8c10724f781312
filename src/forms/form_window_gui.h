// What the secondary windows' bodies share: a toolkit window over the whole native window
// with the application style, the close test, and rows of the dialog footer.
#pragma once

#include <imgui.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "forms/form_choices.h"

#include "updates/update_site.h"

namespace zelmot {

// Begins a window covering the display with `margins` as its inner margins and paints the
// application style behind it. Always pair with end_form_window().
bool begin_form_window(const char* id, ImVec2 margins);
void end_form_window();

// The dialog footer across the whole window's bottom, its row aligned to the right.
void show_form_footer(float row_width, const std::function<void()>& row);

// Escape went down in the current GUI context this frame.
bool escape_pressed();

// Moves the cursor so that a row `width` wide ends at the right edge of the content.
void align_row_right(float width);

// A label centred vertically on a row of `height`, with the next item beside it on the row.
void row_label(const char* text, float height);

// A pill button that can be disabled, veiled then so that it reads as off, primary or
// not; true when clicked while enabled.
bool show_form_pill(const char* text, bool primary, float width, bool enabled);

// A combo box `width` wide over `choices`, closed showing `shown`, storing the chosen value
// into `value`; true in the frame a row was chosen.
bool choice_box(const char* id, std::string& value, std::string_view shown, std::span<const ChoiceName> choices,
                float width);

// Text boxes bound to `text`, growing it as the user types. A string changed by the program
// while its box has the keyboard ends the edit, so the box shows the new string.
bool input_text(const char* id, std::string& text);
bool input_text_multiline(const char* id, std::string& text, ImVec2 size);

// The maker's site and contact address, shown in the about and preferences windows.
inline constexpr std::string_view kMakerName = "Bramlex";
inline constexpr std::string_view kMakerSiteHost = kUpdateSiteHost;  // the same site serves the updates
std::string maker_site_url();
inline constexpr std::string_view kMakerContactAddress = "support@bramlex.ru";

}  // namespace zelmot
