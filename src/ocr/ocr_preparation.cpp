/*
 * Prepares an image for text recognition: light text on a dark background becomes dark on white,
 * the size is brought towards twice the original within the engine's limit, and red and blue
 * change places. The steps change the caller's bitmap, and the swap belongs after the inversion
 * because the brightness test reads red, green and blue in that order.
 */
#include "ocr/ocr_preparation.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "base/image_resize.h"

namespace zelmot {

namespace {
constexpr uint32_t kWhiteUpTo = 65;     // luma / 256 up to this becomes white
constexpr uint32_t kGreyRange = 120;    // luma / 256 from 65 + 120 on becomes black

size_t pixel_count(const RgbaBitmap& image) {
    assert(image.pixels.size() == size_t(image.width < 0 ? 0 : image.width) * size_t(image.height < 0 ? 0 : image.height) * 4 &&
           "bitmap size mismatch");
    return image.pixels.size() / 4;
}
}  // namespace

bool has_dark_background(const RgbaBitmap& image) {
    const size_t count = pixel_count(image);
    uint64_t samples = 0, dark = 0, bright = 0;
    for (size_t i = 0; i < count; i += kDarkTestStride) {
        const uint8_t* p = image.pixels.data() + i * 4;
        const uint32_t y = luma(p[0], p[1], p[2]);
        ++samples;
        if (y < kDarkLuma) ++dark;
        if (y >= kBrightLuma) ++bright;
    }
    // Integer forms of at least 1 % bright and at least 60 % dark: of 1000 samples, 10 bright and
    // 600 dark are enough. Both are needed, so a dark picture with nothing bright in it is left
    // alone.
    return bright * 100 >= samples && dark * 5 >= samples * 3;
}

uint8_t inverted_grey(uint32_t y) {
    const uint32_t level = y / 256;
    if (level < kWhiteUpTo) return 255;
    // Level 65 gives 255, level 100 gives 255 - 35 * 255 / 120 = 181, and level 185 or more gives
    // 0.
    return uint8_t(255 - std::min(level - kWhiteUpTo, kGreyRange) * 255 / kGreyRange);
}

void invert_to_dark_on_white(RgbaBitmap& image) {
    const size_t count = pixel_count(image);
    uint8_t* p = image.pixels.data();
    for (size_t i = 0; i < count; ++i, p += 4) {
        const uint8_t g = inverted_grey(luma(p[0], p[1], p[2]));
        p[0] = p[1] = p[2] = g;
        p[3] = 255;
    }
}

bool invert_dark_background(RgbaBitmap& image) {
    if (!has_dark_background(image)) return false;
    invert_to_dark_on_white(image);
    return true;
}

// Keeps the proportions while the larger side goes to the smallest of twice its length, the limit
// and INT32_MAX. With 3000 × 1000 and a limit of 4000 the target is 4000, and the result is 4000 ×
// 1333. A limit below the larger side shrinks the image.
RecognitionSize recognition_size(int32_t width, int32_t height, uint32_t limit) {
    if (width <= 0 || height <= 0) return {width, height};
    const uint64_t larger = uint64_t(std::max(width, height));
    // Doubled in 64 bits; a side must still fit the bitmap's signed 32 bits.
    const uint64_t target = std::min({larger * 2, uint64_t(limit), uint64_t(INT32_MAX)});
    if (target == larger) return {width, height};
    const auto side = [&](int32_t length) {
        // Nearest integer to length × target / larger, halves rounded up; at least 1.
        const uint64_t scaled = (uint64_t(length) * target * 2 + larger) / (larger * 2);
        return int32_t(std::max<uint64_t>(scaled, 1));
    };
    return {side(width), side(height)};
}

void scale_for_recognition(RgbaBitmap& image, uint32_t limit) {
    // An image without pixels is never resized: the resizer would divide by its size.
    if (image.empty()) return;
    const RecognitionSize size = recognition_size(image.width, image.height, limit);
    if (size == RecognitionSize{image.width, image.height}) return;
    image = resize_catmull_rom(image, size.width, size.height);
}

void swap_red_blue(RgbaBitmap& image) {
    const size_t count = pixel_count(image);
    uint8_t* p = image.pixels.data();
    for (size_t i = 0; i < count; ++i, p += 4) std::swap(p[0], p[2]);
}

}  // namespace zelmot
