// RgbaBitmap: the form in which screens, editor images, pinned images and recognition input
// pass between subsystems. 8-bit red, green, blue, alpha; top row first; rows packed.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

namespace zelmot {

struct Rgba8 {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba8&) const = default;
};

struct RgbaBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes

    RgbaBitmap() = default;
    RgbaBitmap(int32_t w, int32_t h, Rgba8 fill = {})
        : width(w > 0 && h > 0 ? w : 0), height(w > 0 && h > 0 ? h : 0) {
        pixels.resize(size_t(width) * size_t(height) * 4);
        if (fill != Rgba8{}) {
            for (size_t i = 0; i < pixels.size(); i += 4) {
                pixels[i] = fill.r, pixels[i + 1] = fill.g, pixels[i + 2] = fill.b, pixels[i + 3] = fill.a;
            }
        }
    }

    bool empty() const { return width <= 0 || height <= 0; }
    size_t stride() const { return size_t(width) * 4; }
    bool contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }

    uint8_t* row(int32_t y) { return pixels.data() + size_t(y) * stride(); }
    const uint8_t* row(int32_t y) const { return pixels.data() + size_t(y) * stride(); }

    Rgba8 at(int32_t x, int32_t y) const {
        assert(contains(x, y) && "pixel outside the bitmap");
        const uint8_t* p = row(y) + size_t(x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    void set(int32_t x, int32_t y, Rgba8 c) {
        assert(contains(x, y) && "pixel outside the bitmap");
        uint8_t* p = row(y) + size_t(x) * 4;
        p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
    }

    bool operator==(const RgbaBitmap&) const = default;
};

// The part of `source` inside the rectangle, clamped to the bitmap (empty when nothing is left).
inline RgbaBitmap sub_image(const RgbaBitmap& source, int32_t x, int32_t y, int32_t w, int32_t h) {
    int64_t x0 = x < 0 ? 0 : x, y0 = y < 0 ? 0 : y;
    int64_t x1 = int64_t(x) + w, y1 = int64_t(y) + h;
    if (x1 > source.width) x1 = source.width;
    if (y1 > source.height) y1 = source.height;
    if (x1 <= x0 || y1 <= y0) return {};
    RgbaBitmap out(int32_t(x1 - x0), int32_t(y1 - y0));
    for (int32_t row = 0; row < out.height; ++row) {
        const uint8_t* from = source.row(int32_t(y0) + row) + size_t(x0) * 4;
        std::copy(from, from + out.stride(), out.row(row));
    }
    return out;
}

// Copies `image` into `target` with its top-left corner at (x, y); what falls outside is cut.
inline void paste_image(RgbaBitmap& target, const RgbaBitmap& image, int32_t x, int32_t y) {
    const int64_t x0 = std::max<int64_t>(x, 0), y0 = std::max<int64_t>(y, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(x) + image.width, target.width);
    const int64_t y1 = std::min<int64_t>(int64_t(y) + image.height, target.height);
    if (x1 <= x0 || y1 <= y0) return;
    for (int64_t row = y0; row < y1; ++row) {
        const uint8_t* from = image.row(int32_t(row - y)) + size_t(x0 - x) * 4;
        std::copy(from, from + size_t(x1 - x0) * 4, target.row(int32_t(row)) + size_t(x0) * 4);
    }
}

}  // namespace zelmot
