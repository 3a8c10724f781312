// A 3840 × 2160 picture like a desktop screenshot: flat panels and title bars, lines of
// small glyph-like text, and a photo-like region of gradients with noise. Deterministic.
#pragma once

#include <cstdint>
#include <random>

#include "base/rgba_bitmap.h"

namespace zelmot::bench {

inline RgbaBitmap make_screenshot_fixture(int32_t width = 3840, int32_t height = 2160) {
    RgbaBitmap image(width, height, Rgba8{236, 239, 244, 255});
    std::mt19937 rng(12345);
    auto fill = [&](int32_t x0, int32_t y0, int32_t w, int32_t h, Rgba8 c) {
        for (int32_t y = y0; y < y0 + h && y < height; ++y) {
            for (int32_t x = x0; x < x0 + w && x < width; ++x) image.set(x, y, c);
        }
    };
    // Windows: a title bar, a sidebar, a white document.
    fill(0, 0, width, 48, {32, 33, 36, 255});
    fill(0, 48, 420, height - 48, {248, 249, 250, 255});
    fill(460, 90, 2100, 1900, {255, 255, 255, 255});
    // Text: glyphs of 9 × 14 cells with random strokes, in lines with word gaps.
    std::uniform_int_distribution<int> bit(0, 3), word(2, 9);
    for (int32_t line = 0; line < 120; ++line) {
        const int32_t y0 = 120 + line * 15;
        int32_t x = 500;
        while (x < 2500) {
            const int letters = word(rng);
            for (int i = 0; i < letters && x < 2500; ++i, x += 9) {
                for (int32_t gy = 2; gy < 13; ++gy) {
                    for (int32_t gx = 1; gx < 8; ++gx) {
                        if (bit(rng) == 0) image.set(x + gx, y0 + gy, Rgba8{40, 40, 48, 255});
                    }
                }
            }
            x += 9;
        }
    }
    // Sidebar entries.
    for (int32_t i = 0; i < 40; ++i) fill(30, 100 + i * 48, 300, 18, {120, 130, 150, 255});
    // A photo: smooth gradients with sensor-like noise.
    std::normal_distribution<float> noise(0.0f, 6.0f);
    for (int32_t y = 200; y < 1500; ++y) {
        for (int32_t x = 2700; x < 3760; ++x) {
            const float fx = float(x - 2700) / 1060.0f, fy = float(y - 200) / 1300.0f;
            auto clamp = [](float v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
            image.set(x, y, Rgba8{clamp(60 + 150 * fx + noise(rng)), clamp(90 + 100 * fy + noise(rng)),
                                  clamp(160 - 80 * fx * fy + noise(rng)), 255});
        }
    }
    return image;
}

}  // namespace zelmot::bench
