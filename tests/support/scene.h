// Scenes of annotations described in JSON, for the golden images of the editor's drawing:
//
//   {"width": 160, "height": 100, "background": "gradient" | "checker" | "#RRGGBB",
//    "annotations": [{"kind": "arrow", "arrow_style": "Широкая", "points": [[10, 10], [90, 60]],
//                     "color": "#F04141" | [r, g, b, a], "width": 4, "blur": 20, "number": 1,
//                     "text": "..."}]}
//
// "kind" is a tool's settings id. Colours given as four numbers are stored as they stand
// (premultiplied); a "#" colour is opaque.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/annotation.h"
#include "editor/annotation_render.h"
#include "editor/font_face.h"
#include "base/rgba_bitmap.h"

namespace zelmot::test {

struct Scene {
    RgbaBitmap image;
    std::vector<Annotation> annotations;
};

std::expected<Scene, std::string> parse_scene(const std::string& json_text);
// The scene's background with every annotation drawn in order.
RgbaBitmap render_scene(const Scene& scene, const FontFace* font);

// PNG files through stb (test support only).
std::expected<RgbaBitmap, std::string> read_png(const std::filesystem::path& path);
std::expected<void, std::string> write_png(const std::filesystem::path& path, const RgbaBitmap& image);

// The font the tests draw with: the system font where there is one (the test bed's stand-in
// under Wine), else the DejaVu Sans that the setup installs.
FontPtr test_font();

}  // namespace zelmot::test
