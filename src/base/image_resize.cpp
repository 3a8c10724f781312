#include "base/image_resize.h"

#include <climits>
#include <new>

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace zelmot {

namespace {

RgbaBitmap resize_with(const RgbaBitmap& source, int32_t width, int32_t height, stbir_filter filter) {
    assert(!source.empty() && width > 0 && height > 0 && "resizing needs pixels on both sides");
    assert(source.pixels.size() == size_t(source.width) * size_t(source.height) * 4 && "bitmap size mismatch");
    // The resizer's strides are ints.
    if (source.stride() > size_t(INT_MAX) || size_t(width) * 4 > size_t(INT_MAX)) throw std::bad_alloc();
    RgbaBitmap out(width, height);
    const int ok = stbir_resize_uint8_generic(source.pixels.data(), source.width, source.height, int(source.stride()),
                                              out.pixels.data(), out.width, out.height, int(out.stride()), 4,
                                              STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, filter,
                                              STBIR_COLORSPACE_LINEAR, nullptr);
    if (!ok) throw std::bad_alloc();  // its only failure is its working memory
    return out;
}

}  // namespace

RgbaBitmap resize_catmull_rom(const RgbaBitmap& source, int32_t width, int32_t height) {
    return resize_with(source, width, height, STBIR_FILTER_CATMULLROM);
}

RgbaBitmap resize_triangle(const RgbaBitmap& source, int32_t width, int32_t height) {
    return resize_with(source, width, height, STBIR_FILTER_TRIANGLE);
}

}  // namespace zelmot
