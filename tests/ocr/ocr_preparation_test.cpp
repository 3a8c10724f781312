// The image as the recognizer gets it: the sampled dark-background test at its thresholds,
// the grey of the inversion, the recognition size, the scaled bytes and the channel order.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "ocr/ocr_preparation.h"

// The reference: the resizer called plainly, as the image was first scaled.
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb/stb_image_resize.h>

namespace zelmot {
namespace {

constexpr Rgba8 grey(uint8_t v) { return {v, v, v, 255}; }

// A one-row image of `samples` samples (13 pixels each): the first `dark` samples of grey
// `dark_grey`, the next `bright` of grey `bright_grey`, the rest mid grey; the pixels between
// samples are of `between`.
RgbaBitmap sampled_image(int samples, int dark, uint8_t dark_grey, int bright, uint8_t bright_grey,
                         Rgba8 between = grey(128)) {
    RgbaBitmap image(samples * 13, 1, between);
    for (int s = 0; s < samples; ++s) {
        const Rgba8 colour = s < dark ? grey(dark_grey) : s < dark + bright ? grey(bright_grey) : grey(128);
        image.set(s * 13, 0, colour);
    }
    return image;
}

TEST(OcrPreparation, LumaWeighsGreenMost) {
    EXPECT_EQ(luma(0, 0, 0), 0u);
    EXPECT_EQ(luma(255, 255, 255), 65280u);
    EXPECT_EQ(luma(1, 0, 0), 54u);
    EXPECT_EQ(luma(0, 1, 0), 183u);
    EXPECT_EQ(luma(0, 0, 1), 19u);
}

TEST(OcrPreparation, DarkBackgroundTestAtItsThresholds) {
    struct Case {
        const char* name;
        int samples, dark;
        uint8_t dark_grey;
        int bright;
        uint8_t bright_grey;
        bool inverted;
    };
    const Case cases[] = {
        {"60 % dark and 1 % bright", 100, 60, 64, 1, 200, true},
        {"59 % dark", 100, 59, 64, 1, 200, false},
        {"no bright sample", 100, 99, 64, 0, 200, false},
        {"mostly bright", 100, 10, 64, 90, 200, false},
        {"grey 65 is still dark", 100, 60, 65, 1, 200, true},
        {"grey 66 is not dark", 100, 60, 66, 1, 200, false},
        {"grey 185 is bright", 100, 60, 64, 1, 185, true},
        {"grey 184 is not bright", 100, 60, 64, 1, 184, false},
        {"three of five dark, one bright", 5, 3, 0, 1, 255, true},
        {"a single bright sample", 1, 0, 0, 1, 255, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(has_dark_background(sampled_image(c.samples, c.dark, c.dark_grey, c.bright, c.bright_grey)),
                  c.inverted)
            << c.name;
    }
}

TEST(OcrPreparation, OnlyEveryThirteenthPixelIsASample) {
    // Dark samples between white pixels: the white ones are not looked at.
    EXPECT_TRUE(has_dark_background(sampled_image(100, 99, 0, 1, 255, grey(255))));
    // A dark image whose bright pixels all sit between the samples.
    EXPECT_FALSE(has_dark_background(sampled_image(100, 100, 0, 0, 255, grey(255))));
    // Samples run on across rows: in 10 × 13 pixels they are pixels 0, 13, …, 117.
    RgbaBitmap rows(10, 13, grey(0));
    rows.set(2, 4, grey(255));  // pixel 42, no sample
    EXPECT_FALSE(has_dark_background(rows));
    rows.set(2, 5, grey(255));  // pixel 52, the fifth sample
    EXPECT_TRUE(has_dark_background(rows));
}

TEST(OcrPreparation, AnImageWithoutPixelsPassesTheTestAndStaysAsItIs) {
    RgbaBitmap empty;
    EXPECT_TRUE(has_dark_background(empty));
    EXPECT_TRUE(invert_dark_background(empty));
    EXPECT_TRUE(empty.pixels.empty());
}

TEST(OcrPreparation, InvertedGreys) {
    struct Case {
        Rgba8 pixel;
        uint8_t grey;
    };
    const Case cases[] = {
        {grey(0), 255},    {grey(64), 255},  {grey(65), 255},   {grey(66), 253},
        {grey(125), 128},  {grey(184), 3},   {grey(185), 0},    {grey(200), 0},
        {grey(255), 0},    {{255, 0, 0, 255}, 255},              // luma 53: white
        {{0, 255, 0, 0}, 7},                                      // level 182, alpha made opaque
    };
    for (const Case& c : cases) {
        RgbaBitmap image(1, 1, c.pixel);
        invert_to_dark_on_white(image);
        EXPECT_EQ(image.at(0, 0), grey(c.grey)) << int(c.pixel.r) << "," << int(c.pixel.g) << "," << int(c.pixel.b);
    }
}

TEST(OcrPreparation, WhiteTextOnNearBlackBecomesDarkTextOnWhite) {
    RgbaBitmap image(130, 10, {20, 22, 25, 255});
    for (int32_t x = 0; x < 130; x += 13) image.set(x, 4, {250, 250, 250, 255});
    ASSERT_TRUE(invert_dark_background(image));
    EXPECT_EQ(image.at(1, 0), grey(255));
    EXPECT_EQ(image.at(13, 4), grey(0));

    RgbaBitmap light(130, 10, grey(230));
    const RgbaBitmap before = light;
    EXPECT_FALSE(invert_dark_background(light));
    EXPECT_EQ(light, before);
}

TEST(OcrPreparation, RecognitionSizes) {
    struct Case {
        int32_t width, height;
        uint32_t limit;
        Size size;
    };
    const Case cases[] = {
        {300, 100, 10000, {600, 200}},                   // doubled
        {1, 1, 10000, {2, 2}},                           // one-pixel sides
        {1, 9000, 10000, {1, 10000}},                    // 1.1 rounds to 1
        {3, 7000, 10000, {4, 10000}},                    // 4.29 rounds to 4
        {1, 4, 6, {2, 6}},                               // 1.5 rounds up
        {7000, 20, 10000, {10000, 29}},                  // above half the limit: exactly the limit
        {20000, 100, 10000, {10000, 50}},                // shrunk to the limit
        {10000, 20, 10000, {10000, 20}},                 // at the limit: unchanged
        {20000, 1, 10000, {10000, 1}},                   // never below one pixel
        {0, 5, 10000, {0, 5}},                           // no pixels: unchanged
        {0x40000000, 2, UINT32_MAX, {INT32_MAX, 4}},     // doubling past 32 bits stays a signed side
        {INT32_MAX, 1, UINT32_MAX, {INT32_MAX, 1}},      // already the largest side
    };
    for (const Case& c : cases) {
        EXPECT_EQ(recognition_size(c.width, c.height, c.limit), c.size)
            << c.width << " x " << c.height << " within " << c.limit;
    }
}

TEST(OcrPreparation, ScalingResizesOnlyWhenTheSizeChanges) {
    RgbaBitmap image(3, 2, grey(90));
    scale_for_recognition(image, 10000);
    EXPECT_EQ(image.width, 6);
    EXPECT_EQ(image.height, 4);
    EXPECT_EQ(image.pixels.size(), 6u * 4 * 4);
    EXPECT_EQ(image.at(5, 3), grey(90));  // a flat image stays flat

    RgbaBitmap at_limit(8, 2, grey(7));
    at_limit.set(3, 1, grey(200));
    const RgbaBitmap before = at_limit;
    scale_for_recognition(at_limit, 8);
    EXPECT_EQ(at_limit, before);

    // A zero-sized image (however it came to be) is never resized.
    RgbaBitmap zero;
    zero.height = 5;
    scale_for_recognition(zero, 10000);
    EXPECT_EQ(zero.width, 0);
    EXPECT_EQ(zero.height, 5);
}

// Noise over the whole byte range, or of black and white only: every rounding shows, and
// the filter's overshoot beyond both ends of the range.
RgbaBitmap noise(int32_t w, int32_t h, uint32_t seed) {
    std::mt19937 rng(seed);
    RgbaBitmap image(w, h);
    for (uint8_t& b : image.pixels) b = seed % 2 ? uint8_t(rng()) : uint8_t(rng() % 2 * 255);
    return image;
}

RgbaBitmap plainly_scaled(const RgbaBitmap& source, uint32_t limit) {
    const Size size = recognition_size(source.width, source.height, limit);
    if (size == Size{source.width, source.height}) return source;
    RgbaBitmap out(size.width, size.height);
    EXPECT_TRUE(stbir_resize_uint8_generic(source.pixels.data(), source.width, source.height, int(source.stride()),
                                           out.pixels.data(), out.width, out.height, int(out.stride()), 4,
                                           STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_FILTER_CATMULLROM,
                                           STBIR_COLORSPACE_LINEAR, nullptr));
    return out;
}

TEST(OcrPreparation, ScaledBytesAreThoseOfThePlainResize) {
    struct Case {
        int32_t width, height;
        uint32_t limit;
    };
    const Case cases[] = {
        {1, 1, 10000},      // one pixel to two by two
        {1, 37, 10000},     // one-pixel sides, doubled
        {53, 1, 10000},
        {1, 9000, 10000},   // the narrow side keeps its pixel: scale 1 on that axis
        {3, 7000, 10000},   // the sides by different factors, the larger to the limit
        {7000, 20, 10000},  // above half the limit: exactly the limit
        {10000, 9, 10000},  // at the limit: unchanged
        {5, 3, 10000},
        {17, 240, 10000},
        {300, 100, 10000},
        {641, 359, 10000},  // enough rows for bands on several threads
        {1283, 97, 10000},
        {300, 200, 120},    // shrunk to the limit
        {257, 3, 100},      // shrunk, the short side to one pixel
        {2500, 40, 1000},
        {1500, 800, 1000},  // a shrink in bands
    };
    uint32_t seed = 1;
    for (const Case& c : cases) {
        const RgbaBitmap source = noise(c.width, c.height, seed++);
        RgbaBitmap scaled = source;
        scale_for_recognition(scaled, c.limit);
        const RgbaBitmap want = plainly_scaled(source, c.limit);
        EXPECT_EQ(scaled.width, want.width) << c.width << " x " << c.height << " within " << c.limit;
        EXPECT_EQ(scaled.height, want.height) << c.width << " x " << c.height << " within " << c.limit;
        EXPECT_TRUE(scaled.pixels == want.pixels) << c.width << " x " << c.height << " within " << c.limit;
    }
}

TEST(OcrPreparation, SwapPutsBlueFirstAndKeepsAlpha) {
    RgbaBitmap image(2, 1);
    image.set(0, 0, {1, 2, 3, 4});
    image.set(1, 0, {250, 0, 9, 128});
    swap_red_blue(image);
    EXPECT_EQ(image.pixels, (std::vector<uint8_t>{3, 2, 1, 4, 9, 0, 250, 128}));
}

TEST(OcrPreparation, SwapAndInversionReachEveryPixelOfALargeImage) {
    // Enough pixels for bands on several threads; the last band ends in less than four pixels.
    const RgbaBitmap source = noise(1001, 601, 3);
    RgbaBitmap swapped = source, inverted = source;
    swap_red_blue(swapped);
    invert_to_dark_on_white(inverted);
    std::vector<uint8_t> want_swapped = source.pixels, want_inverted = source.pixels;
    for (size_t i = 0; i < source.pixels.size(); i += 4) {
        const uint8_t* p = source.pixels.data() + i;
        std::swap(want_swapped[i], want_swapped[i + 2]);
        const uint8_t g = inverted_grey(luma(p[0], p[1], p[2]));
        want_inverted[i] = want_inverted[i + 1] = want_inverted[i + 2] = g;
        want_inverted[i + 3] = 255;
    }
    EXPECT_TRUE(swapped.pixels == want_swapped);
    EXPECT_TRUE(inverted.pixels == want_inverted);
}

}  // namespace
}  // namespace zelmot
