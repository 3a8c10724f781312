/*
 * Serializes an RGBA image by hand into a bitmap header followed by its pixels. The size check
 * comes first: it rejects images the header cannot describe, and its result sizes the buffer,
 * which the writer then fills without bounds checks of its own. The caller may supply that buffer
 * or have one allocated here.
 */
#include "editor/window/clipboard_image.h"

#include <cassert>
#include <limits>

namespace zelmot {

namespace {

// Low byte first whatever the host's byte order, moving the caller's pointer along: 0x1234 becomes
// 34 12.
void put16(uint8_t*& out, uint16_t v) {
    *out++ = uint8_t(v), *out++ = uint8_t(v >> 8);
}
void put32(uint8_t*& out, uint32_t v) {
    put16(out, uint16_t(v)), put16(out, uint16_t(v >> 16));
}

}  // namespace

std::expected<size_t, std::string> clipboard_dib_size(const RgbaBitmap& image) {
    if (image.empty()) return std::unexpected("изображение пустое");
    // Widened before multiplying, so large sides cannot wrap at 32 bits. A 2 x 3 image gives 24
    // pixel bytes, 64 with the header.
    const uint64_t pixel_bytes = uint64_t(image.width) * uint64_t(image.height) * 4;
    if (pixel_bytes > std::numeric_limits<uint32_t>::max() - kDibHeaderSize) {
        return std::unexpected("изображение слишком большое для буфера обмена");
    }
    return size_t(kDibHeaderSize + pixel_bytes);
}

void write_clipboard_dib(const RgbaBitmap& image, std::span<uint8_t> dib) {
    assert(clipboard_dib_size(image) && dib.size() == *clipboard_dib_size(image) && "DIB buffer of the wrong size");
    uint8_t* out = dib.data();
    put32(out, kDibHeaderSize);
    put32(out, uint32_t(image.width));
    put32(out, uint32_t(image.height));  // positive: the bottom row comes first
    put16(out, 1);                       // planes
    put16(out, 32);                      // bits per pixel
    put32(out, 0);                       // BI_RGB
    put32(out, uint32_t(dib.size() - kDibHeaderSize));
    put32(out, 0), put32(out, 0);  // pixels per metre: unspecified
    put32(out, 0), put32(out, 0);  // no colour table
    const size_t stride = image.stride();
    // For that 2 x 3 image, row 2 lands at offset 40, row 1 at 48 and row 0 at 56.
    for (int32_t y = image.height - 1; y >= 0; --y, out += stride) {
        const uint8_t* src = image.row(y);
        for (size_t i = 0; i < stride; i += 4) {
            out[i] = src[i + 2], out[i + 1] = src[i + 1], out[i + 2] = src[i], out[i + 3] = src[i + 3];
        }
    }
}

std::expected<std::vector<uint8_t>, std::string> make_clipboard_dib(const RgbaBitmap& image) {
    auto size = clipboard_dib_size(image);
    if (!size) return std::unexpected(size.error());
    std::vector<uint8_t> dib(*size);
    write_clipboard_dib(image, dib);
    return dib;
}

}  // namespace zelmot
