// The kit's faces in a window's font atlas: one function bakes them for the window host (one
// atlas per DPI) and for the headless windows of the look tests alike, so both draw every
// text with a face of its own size.
#pragma once

#include <imgui.h>

#include <string_view>

namespace zelmot {

namespace look {

// Text sizes in points, each with its face. Body text is what every label without a size of
// its own uses.
inline constexpr float kBodyTextSize = 15.0f;
inline constexpr float kPillTextSize = 14.0f;
inline constexpr float kButtonLabelSize = 16.0f;
inline constexpr float kCardTitleSize = 17.0f;
// The product name beside the logo: strong text in the main window, bold in the about window.
inline constexpr float kMainProductNameSize = 27.0f;
inline constexpr float kAboutProductNameSize = 24.0f;

}  // namespace look

struct KitFonts {
    ImFont* body = nullptr;          // the atlas's default
    ImFont* pill = nullptr;
    ImFont* label = nullptr;         // labelled icon buttons
    ImFont* title = nullptr;         // card titles
    ImFont* product_name = nullptr;  // beside the logo in the main window
    ImFont* about_title = nullptr;   // the about window's product name, bold
};

// The TrueType files of the two faces; without a bold file the regular face stands in, and
// without a regular one the toolkit's own font does. The bytes must outlive the atlas.
struct KitFontFiles {
    std::string_view regular;
    std::string_view bold;
};

// Bakes the faces for `pixels_per_point` (each scaled back to points) into an empty atlas,
// the body first so that it is the default, and records them for kit_fonts().
KitFonts build_kit_atlas(ImFontAtlas& atlas, const KitFontFiles& files, float pixels_per_point);
// The faces of the current context's atlas; members are null when it was not built above.
const KitFonts& kit_fonts();
// Forgets the faces recorded for an atlas that is being destroyed.
void forget_kit_atlas(const ImFontAtlas* atlas);

}  // namespace zelmot
