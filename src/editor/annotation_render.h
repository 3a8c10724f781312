// Drawing one finished annotation into a bitmap: the final look that copy, save and pin
// deliver. Points are in the bitmap's own pixels.
#pragma once

#include <string_view>
#include <vector>

#include "editor/annotation.h"
#include "editor/font_face.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

// Fixed colours of badges and smileys.
inline constexpr Rgba8 kSmileyOutline{90, 60, 25, 255};
inline constexpr Rgba8 kSmileyFace{255, 208, 73, 255};
inline constexpr Rgba8 kBadgeDigits{255, 255, 255, 255};

// Widths beyond this are drawn as this: far wider than anything the editor makes, and it
// keeps every size derived from the width inside 32 bits.
inline constexpr uint32_t kLargestDrawnWidth = 1024;

// The straight colour to draw with: stored colours are premultiplied.
Rgba8 drawing_color(Rgba8 premultiplied);

// The lines of a text annotation: split at line feeds, a carriage return before a line feed
// dropped, no empty line after a final line feed.
std::vector<std::string_view> text_lines(std::string_view text);

void render_annotations(const Annotation& annotation, RgbaBitmap& bitmap, const FontFace* font);

}  // namespace zelmot
