// Constants of the look that the toolkit would otherwise leave to its defaults, in one place.
#pragma once

#include "chrome/look_colors.h"
#include "host/font_atlas.h"  // the text sizes, each with its face

namespace zelmot::look {

// The "strong" text style of card titles: the palette's text colour pushed to full contrast.
inline constexpr Color32 kStrongTextDark = Color32::rgb(255, 255, 255);
inline constexpr Color32 kStrongTextLight = Color32::rgb(14, 22, 34);

// The toolkit's text colour for idle widgets (swatch outlines, icon-and-text button icons)
// where a window has not set a text colour of its own.
inline constexpr Color32 kIdleTextDark = Color32::rgb(190, 198, 210);
inline constexpr Color32 kIdleTextLight = Color32::rgb(60, 68, 80);

// Link text.
inline constexpr Color32 kLinkDark = Color32::rgb(90, 170, 255);
inline constexpr Color32 kLinkLight = Color32::rgb(0, 120, 215);

// Pill buttons and icon-and-text buttons grow by this much while hovered or held.
inline constexpr float kHoverExpansion = 1.0f;

}  // namespace zelmot::look
