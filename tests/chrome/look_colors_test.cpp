/*
 * Pins the colour arithmetic to exact bytes. One test compares mixes made in linear light with
 * stored results; the other sends colours through the linear form and back, and checks the
 * conversion between premultiplied and straight alpha.
 */
#include <gtest/gtest.h>

#include "chrome/look_colors.h"

namespace zelmot {
namespace {

TEST(LookColors, GoldenColoursOfTheMixingFormulas) {
    // Mixing happens in linear light, not on bytes: the sheen lifts red from 38 to 96, where 0.9 ×
    // 38 + 0.1 × 255 on bytes would give about 60.
    const Color32 base = Color32::rgb(38, 52, 69);
    struct Case {
        const char* what;
        Color32 got, want;
    } cases[] = {
        {"idle body", button_body(base, 0, 0), Color32::rgb(38, 52, 69)},
        {"edge ring", to_color32(to_linear(base) * 0.75f + LinearRgba{0, 0, 0, 0.25f}), Color32::rgb(32, 45, 60)},
        {"sheen", to_color32(to_linear(base) * 0.9f + LinearRgba::grey(0.1f)), Color32::rgb(96, 101, 109)},
        {"hovered body", button_body(base, 0.13f, 0), Color32::rgb(107, 111, 118)},
        {"pressed body", button_body(base, 0, 1), Color32::rgb(30, 42, 57)},
        {"active hovered", button_body(Color32::rgb(44, 115, 168), 0.13f, 0), Color32::rgb(109, 144, 183)},
        {"inner line", to_color32(to_linear(Color32::rgb(128, 149, 172)) * 0.8f + to_linear(base) * 0.2f), Color32::rgb(117, 136, 158)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.want) << c.what << ": got " << int(c.got.r) << "," << int(c.got.g) << "," << int(c.got.b) << "," << int(c.got.a);
    }
}

TEST(LookColors, LinearFormRoundTripsAndKeepsPremultiplication) {
    // Covers the 256 opaque greys, so a rounding slip at a single level shows up.
    for (int v = 0; v < 256; ++v) {
        Color32 grey = Color32::rgb(uint8_t(v), uint8_t(v), uint8_t(v));
        EXPECT_EQ(to_color32(to_linear(grey)), grey) << v;
    }
    struct Case {
        Color32 in;
        Color32 out;
        uint32_t straight;
    } cases[] = {
        {{32, 32, 32, 32}, {32, 32, 32, 32}, 0x20FFFFFFu},       // premultiplied white, alpha 32
        {{0, 0, 0, 0}, {0, 0, 0, 0}, 0u},                        // transparent
        {{100, 20, 0, 128}, {100, 20, 0, 128}, 0x800028C7u},     // half-transparent red-ish
        {Color32::rgb(44, 115, 168), Color32::rgb(44, 115, 168), 0xFFA8732Cu},
    };
    // Straight form divides by alpha and packs red lowest: 100 × 255 / 128 is 199 (C7) and 20 ×
    // 255 / 128 is 40 (28). Zero alpha must give 0.
    for (const Case& c : cases) {
        EXPECT_EQ(to_color32(to_linear(c.in)), c.out);
        EXPECT_EQ(to_straight_u32(c.in), c.straight) << std::hex << to_straight_u32(c.in);
    }
    // 255 × 40 / 255 = 40 in each colour channel.
    EXPECT_EQ(Color32::unmultiplied(255, 255, 255, 40), (Color32{40, 40, 40, 40}));
}

}  // namespace
}  // namespace zelmot
