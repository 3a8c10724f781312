/*
 * Turns raw bytes into images, settings, update pages and drawn scenes, and checks what comes
 * back. A refused input is a normal result; only a failed FUZZ_CHECK reaches broken(), which
 * prints the condition and aborts, so the fuzzer can keep the input. The image, settings and
 * version checks are round trips: what was accepted is written out and must read back equal.
 * annotation_scene instead builds its scene field by field through ByteReader. Only the parsed
 * font is kept between calls.
 */
#include "fuzz_targets.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/image_codecs.h"
#include "base/platform.h"
#include "editor/annotation_render.h"
#include "editor/editor_document.h"
#include "editor/font_face.h"
#include "settings/settings_file.h"
#include "updates/update_check.h"
#include "updates/update_site.h"

namespace zelmot::fuzz {

namespace {

[[noreturn]] void broken(const char* what) {
    std::fprintf(stderr, "fuzz: property broken: %s\n", what);
    std::abort();
}
// The do/while makes the check one statement, so it can stand as the body of an if without braces,
// as update_page uses it.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) broken(#condition); \
    } while (0)

std::string_view as_text(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Reads fields from the input front to back; past its end every field reads as zero.
class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool empty() const { return at_ >= bytes_.size(); }
    uint8_t u8() { return empty() ? 0 : bytes_[at_++]; }
    uint16_t u16() { return uint16_t(u8() | (u8() << 8)); }
    uint32_t u32() { return uint32_t(u16()) | (uint32_t(u16()) << 16); }
    // One byte, modulo most + 1, gives the wanted length: with most = 40, a byte of 50 asks for 50
    // % 41 = 9 bytes. The view points into the input, so the caller copies what it keeps.
    std::string_view text(size_t most) {
        const size_t n = std::min<size_t>(u8() % (most + 1), bytes_.size() - std::min(at_, bytes_.size()));
        std::string_view t = as_text(bytes_.subspan(at_, n));
        at_ += n;
        return t;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

// Read and parsed on the first call only; a null result is kept too, and scenes then go without
// this font. The static keeps ownership.
const FontFace* fuzz_font() {
    static const FontPtr font = [] {
        auto bytes = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
        return bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
    }();
    return font.get();
}

}  // namespace

void image_decode(std::span<const uint8_t> input) {
    if (input.empty()) return;
    constexpr ImageFormat kFormats[] = {ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::Ico};
    // The modulus must match the length of kFormats; a first byte of 5 picks index 1, JPEG.
    const ImageFormat format = kFormats[input[0] % 4];
    const DecodeLimits limits;
    auto image = decode_image(input.subspan(1), format, limits);
    if (!image) {
        FUZZ_CHECK(!image.error().empty());
        return;
    }
    FUZZ_CHECK(image->width > 0 && image->height > 0);
    // The casts rely on the check above: a negative size would turn into a huge unsigned one.
    FUZZ_CHECK(uint32_t(image->width) <= limits.max_width && uint32_t(image->height) <= limits.max_height);
    FUZZ_CHECK(image->pixels.size() == size_t(image->width) * size_t(image->height) * 4);
    // What was read can be written and read back unchanged.
    if (image->pixels.size() <= 64 * 64 * 4) {
        // Only pictures of up to 4096 pixels get here, which bounds the cost of the extra encode
        // and decode.
        auto png = encode_png(*image);
        FUZZ_CHECK(png.has_value());
        auto again = decode_image(*png, ImageFormat::Png, limits);
        FUZZ_CHECK(again.has_value() && again->pixels == image->pixels);
    }
}

void settings_file(std::span<const uint8_t> input) {
    auto parsed = parse_settings_json(as_text(input));
    if (!parsed) return;
    // A file that was read is written so that it reads back as the same settings.
    auto text = serialize_settings(*parsed);
    if (!text) return;  // a folder that cannot be written as UTF-8
    auto again = parse_settings_json(*text);
    // Compares the settings, not the texts, which may differ in layout.
    FUZZ_CHECK(again.has_value() && *again == *parsed);
}

void update_page(std::span<const uint8_t> input) {
    const std::string_view text = as_text(input);
    auto info = read_update_page(text, kProgramVersion, kUpdateSiteHost);
    // The outer test is for a page that could be read, the inner one for an update found on it.
    if (info && *info) {
        const auto newer = parse_version((*info)->version);
        const auto ours = parse_version(kProgramVersion);
        FUZZ_CHECK(newer && ours && *newer > *ours);
        // A SHA-256 digest is 32 bytes, hence 64 hexadecimal digits.
        if (const auto& installer = (*info)->installer) FUZZ_CHECK(installer->sha256.size() == 64);
    }
    // The first line as a version text: one that parses is four numbers that read back alike.
    const std::string_view line = text.substr(0, std::min<size_t>(text.find('\n'), 64));
    if (auto version = parse_version(line)) {
        char formatted[32];
        std::snprintf(formatted, sizeof formatted, "%u.%u.%u.%u", (*version)[0], (*version)[1], (*version)[2],
                      (*version)[3]);
        FUZZ_CHECK(parse_version(formatted) == version);
    }
    (void)trim_unicode_space(text);
    (void)utf8_error_text(text);
}

void annotation_scene(std::span<const uint8_t> input) {
    ByteReader in(input);
    // Sides run from 1 to 96, never zero: a byte of 200 gives 1 + 200 % 96 = 9.
    const int32_t width = 1 + in.u8() % 96;
    const int32_t height = 1 + in.u8() % 96;
    RgbaBitmap image(width, height, Rgba8{128, 128, 128, 255});
    auto made = make_document_from_file(std::move(image));
    FUZZ_CHECK(made.has_value());
    EditorDocument document = std::move(*made);
    // The empty owner makes a pointer that does not own the font, which the static in fuzz_font
    // keeps alive.
    if (const FontFace* font = fuzz_font()) document.font = FontPtr(FontPtr{}, font);

    const size_t count = in.u8() % 8;
    for (size_t i = 0; i < count && !in.empty(); ++i) {
        Annotation a;
        a.kind = Tool(in.u8() % kToolCount);
        const size_t points = in.u8() % 12;
        // A signed 16-bit value divided by 64 spans -512 to 511.
        for (size_t p = 0; p < points; ++p) {
            // Points well outside the image, as a drag past the window's edge gives.
            a.points.push_back({int32_t(int16_t(in.u16())) / 64, int32_t(int16_t(in.u16())) / 64});
        }
        const uint8_t r = in.u8(), g = in.u8(), b = in.u8(), alpha = in.u8();
        // Colour is premultiplied, so no channel exceeds alpha: red 200 at alpha 128 becomes 100.
        a.color = {uint8_t(r * alpha / 255), uint8_t(g * alpha / 255), uint8_t(b * alpha / 255), alpha};
        a.line_width = in.u32();
        uint32_t bits = in.u32();
        // Copying the raw bits also reaches values such as NaN and infinity, which a converted
        // integer would not give.
        std::memcpy(&a.blur_strength, &bits, sizeof bits);
        a.number = int32_t(in.u32());
        a.text = std::string(in.text(40));
        if (a.kind == Tool::Crop || a.kind == Tool::Select) continue;  // tools, never objects
        document.annotations.push_back(std::make_shared<Annotation>(std::move(a)));
    }
    // The corner runs from -16 to 239 and the size from 0 to 255, so clamp_crop also meets empty
    // rectangles and ones outside the image.
    document.crop = clamp_crop(CropRect{int32_t(in.u8()) - 16, int32_t(in.u8()) - 16, int32_t(in.u8()),
                                        int32_t(in.u8())},
                               width, height);
    rerender_document(document);
    FUZZ_CHECK(document.rendered->pixels.size() ==
               size_t(document.rendered->width) * size_t(document.rendered->height) * 4);
}

}  // namespace zelmot::fuzz
