// A parsed TrueType face and the editor's text routine: lines laid out from their top-left
// corner, glyphs rasterised by stb_truetype and blended into the bitmap by their coverage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

class FontFace {
public:
    // Face 0 of the bytes; null when they are not a font.
    static std::shared_ptr<const FontFace> parse(std::string bytes);
    ~FontFace();
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;

    struct Impl;
    const Impl& impl() const { return *impl_; }

private:
    explicit FontFace(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
using FontPtr = std::shared_ptr<const FontFace>;

// One line of UTF-8 text (invalid sequences show as U+FFFD) at a pixel height: its advance
// and its ascent to descent, each rounded up.
Size measure_text(const FontFace& font, float pixel_size, std::string_view text);
void draw_text(RgbaBitmap& bitmap, const FontFace& font, int32_t x, int32_t y, float pixel_size,
               std::string_view text, Rgba8 color);

// The bytes of "Fonts/segoeui.ttf" in the Windows folder (WINDIR); none when WINDIR is unset
// or the file cannot be read.
std::optional<std::string> read_system_font();
std::optional<std::string> read_system_font(const std::filesystem::path& windows_folder);

}  // namespace zelmot
