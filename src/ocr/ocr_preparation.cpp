#include "ocr/ocr_preparation.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cstring>
#include <thread>

#include "base/band_workers.h"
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

// The passes over every pixel run in bands of pixels on the shared helper threads: one core
// takes milliseconds over the 33 MB of a scaled 1920 × 1080 capture.
constexpr size_t kBandPixels = size_t(1) << 16;
constexpr size_t kPixelsPerThread = size_t(1) << 18;
constexpr unsigned kMostThreads = 8;

// Calls pass(first byte, pixel count) once for every band of the image's pixels.
template <class Pass>
void in_bands(RgbaBitmap& image, const Pass& pass) {
    const size_t count = pixel_count(image);
    const unsigned threads = unsigned(std::clamp<size_t>(
        std::min<size_t>(count / kPixelsPerThread, std::max(1u, std::thread::hardware_concurrency())), 1, kMostThreads));
    uint8_t* pixels = image.pixels.data();
    std::atomic<size_t> next_band{0};
    BandWorkers::get().run(threads, [&](unsigned) {
        for (size_t band; (band = next_band.fetch_add(1, std::memory_order_relaxed)) * kBandPixels < count;) {
            const size_t first = band * kBandPixels;
            pass(pixels + first * 4, std::min(kBandPixels, count - first));
        }
    });
}

// Red (the lowest byte of a pixel read as a little-endian word) and blue swapped.
constexpr uint32_t swapped(uint32_t pixel) {
    return (pixel & 0xFF00FF00u) | (pixel >> 16 & 0xFFu) | (pixel & 0xFFu) << 16;
}
static_assert(std::endian::native == std::endian::little, "pixels are read as little-endian words");

void swap_red_blue_of(uint8_t* p, size_t count) {
    // Four pixels at a time, which the compiler turns into vector operations.
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        uint32_t words[4];
        std::memcpy(words, p + i * 4, sizeof words);
        for (uint32_t& w : words) w = swapped(w);
        std::memcpy(p + i * 4, words, sizeof words);
    }
    for (; i < count; ++i) {
        uint32_t word;
        std::memcpy(&word, p + i * 4, 4);
        word = swapped(word);
        std::memcpy(p + i * 4, &word, 4);
    }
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
    in_bands(image, [](uint8_t* p, size_t count) {
        for (size_t i = 0; i < count; ++i, p += 4) {
            const uint8_t g = inverted_grey(luma(p[0], p[1], p[2]));
            p[0] = p[1] = p[2] = g;
            p[3] = 255;
        }
    });
}

bool invert_dark_background(RgbaBitmap& image) {
    if (!has_dark_background(image)) return false;
    invert_to_dark_on_white(image);
    return true;
}

Size recognition_size(int32_t width, int32_t height, uint32_t limit) {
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
    const Size size = recognition_size(image.width, image.height, limit);
    if (size == Size{image.width, image.height}) return;
    image = resize_catmull_rom(image, size.width, size.height);
}

void swap_red_blue(RgbaBitmap& image) { in_bands(image, swap_red_blue_of); }

}  // namespace zelmot
