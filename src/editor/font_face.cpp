#include "editor/font_face.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/platform.h"
#include "base/rounding.h"
#include "base/text_encoding.h"

// The rasteriser lives in this file only (static), so it cannot clash with another copy.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#include <stb/stb_truetype.h>
#pragma GCC diagnostic pop

namespace zelmot {

// stb_truetype keeps a pointer to the font data instead of copying it, so `bytes` must stay
// unchanged for as long as `info` is used.
struct FontFace::Impl {
    std::string bytes;
    stbtt_fontinfo info{};
    int ascent = 0, descent = 0, line_gap = 0;
};

FontFace::FontFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr can only delete Impl where its type is complete.
FontFace::~FontFace() = default;

std::shared_ptr<const FontFace> FontFace::parse(std::string bytes) {
    auto impl = std::make_unique<Impl>();
    impl->bytes = std::move(bytes);
    // The table directory alone is 12 bytes; anything shorter is not worth handing on.
    if (impl->bytes.size() < 12) return nullptr;
    // Taken after the move into impl, since `info` will hold on to this pointer.
    const auto* data = reinterpret_cast<const unsigned char*>(impl->bytes.data());
    const int offset = stbtt_GetFontOffsetForIndex(data, 0);
    if (offset < 0 || size_t(offset) >= impl->bytes.size()) return nullptr;
    if (!stbtt_InitFont(&impl->info, data, offset)) return nullptr;
    stbtt_GetFontVMetrics(&impl->info, &impl->ascent, &impl->descent, &impl->line_gap);
    // This difference is the divisor when a pixel height is turned into a scale, so it has to be
    // positive.
    if (impl->ascent - impl->descent <= 0) return nullptr;
    return std::shared_ptr<const FontFace>(new FontFace(std::move(impl)));
}

namespace {

// Glyphs beyond this height are not drawn: far larger than any text the editor makes.
constexpr float kLargestPixelSize = 4096.0f;

// NaN fails the first comparison and so counts as unusable.
bool usable_size(float pixel_size) { return pixel_size > 0.0f && pixel_size <= kLargestPixelSize; }

std::vector<uint32_t> code_points(std::string_view text) {
    const std::wstring wide = utf8_to_utf16_lossy(text);
    std::vector<uint32_t> out;
    out.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        uint32_t c = uint16_t(wide[i]);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size()) {
            const uint32_t lo = uint16_t(wide[i + 1]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. A surrogate without its partner goes through unchanged.
                c = 0x10000 + ((c - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        out.push_back(c);
    }
    return out;
}

// Calls place(glyph, pen_x) for every glyph and returns the final pen position; kerning
// and advances are in float pixels from the line's start.
template <class Place>
float lay_out(const FontFace::Impl& f, float scale, std::string_view text, Place place) {
    float pen = 0;
    int previous = 0;
    for (uint32_t c : code_points(text)) {
        const int glyph = stbtt_FindGlyphIndex(&f.info, int(c));
        // Glyph 0 is the missing glyph, so kerning is skipped after one as well as at the start of
        // the line.
        if (previous) pen += scale * float(stbtt_GetGlyphKernAdvance(&f.info, previous, glyph));
        place(glyph, pen);
        int advance = 0, lsb = 0;
        stbtt_GetGlyphHMetrics(&f.info, glyph, &advance, &lsb);
        pen += scale * float(advance);
        previous = glyph;
    }
    return pen;
}

// Source-over of a straight-alpha colour at the given coverage, in exact integers.
void blend(uint8_t* p, Rgba8 color, uint32_t coverage) {
    // Coverage scales the colour's alpha, and both weights below carry a factor of 255 so that
    // only the final divisions round. Alpha 128 at coverage 128 gives sa = 64; over an opaque
    // pixel a = 16320, b = 48705 and sum = 65025, so alpha stays 255. Over a fully transparent
    // pixel b is 0 and the colour is taken exactly.
    const uint32_t sa = (uint32_t(color.a) * coverage + 127) / 255;
    if (sa == 0) return;
    const uint32_t a = sa * 255, b = uint32_t(p[3]) * (255 - sa), sum = a + b;
    if (sum == 0) return;
    const uint8_t src[3] = {color.r, color.g, color.b};
    for (int i = 0; i < 3; ++i) p[i] = uint8_t((src[i] * a + p[i] * b + sum / 2) / sum);
    p[3] = uint8_t((sum + 127) / 255);
}

}  // namespace

Size measure_text(const FontFace& font, float pixel_size, std::string_view text) {
    if (!usable_size(pixel_size)) return {};
    const FontFace::Impl& f = font.impl();
    const float scale = stbtt_ScaleForPixelHeight(&f.info, pixel_size);
    const float width = lay_out(f, scale, text, [](int, float) {});
    return {truncate_to_i32(std::ceil(width)), truncate_to_i32(std::ceil(scale * float(f.ascent - f.descent)))};
}

void draw_text(RgbaBitmap& bitmap, const FontFace& font, int32_t x, int32_t y, float pixel_size,
               std::string_view text, Rgba8 color) {
    if (!usable_size(pixel_size) || bitmap.empty()) return;
    const FontFace::Impl& f = font.impl();
    const float scale = stbtt_ScaleForPixelHeight(&f.info, pixel_size);
    const int64_t baseline = int64_t(y) + int64_t(round_to_i32(scale * float(f.ascent)));
    std::vector<unsigned char> coverage;
    lay_out(f, scale, text, [&](int glyph, float pen) {
        const float whole = std::floor(pen);
        const float shift = pen - whole;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        stbtt_GetGlyphBitmapBoxSubpixel(&f.info, glyph, scale, scale, shift, 0.0f, &x0, &y0, &x1, &y1);
        const int gw = x1 - x0, gh = y1 - y0;
        if (gw <= 0 || gh <= 0) return;
        const int64_t left = int64_t(x) + int64_t(whole) + x0, top = baseline + y0;
        if (left >= bitmap.width || top >= bitmap.height || left + gw <= 0 || top + gh <= 0) return;
        coverage.assign(size_t(gw) * size_t(gh), 0);
        stbtt_MakeGlyphBitmapSubpixel(&f.info, coverage.data(), gw, gh, gw, scale, scale, shift, 0.0f, glyph);
        const int64_t row_first = std::max<int64_t>(top, 0), row_last = std::min<int64_t>(top + gh, bitmap.height) - 1;
        const int64_t col_first = std::max<int64_t>(left, 0), col_last = std::min<int64_t>(left + gw, bitmap.width) - 1;
        for (int64_t py = row_first; py <= row_last; ++py) {
            const unsigned char* src = coverage.data() + size_t(py - top) * size_t(gw);
            uint8_t* dst = bitmap.row(int32_t(py));
            for (int64_t px = col_first; px <= col_last; ++px) {
                const uint32_t c = src[px - left];
                if (c) blend(dst + size_t(px) * 4, color, c);
            }
        }
    });
}

std::optional<std::string> read_system_font(const std::filesystem::path& windows_folder) {
    auto bytes = read_whole_file(windows_folder / "Fonts" / "segoeui.ttf");
    if (!bytes) return std::nullopt;
    return std::move(*bytes);
}

std::optional<std::string> read_system_font() {
    const std::optional<std::filesystem::path> windir = env_path("WINDIR");
    if (!windir) return std::nullopt;
    return read_system_font(*windir);
}

}  // namespace zelmot
