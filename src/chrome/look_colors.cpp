/*
 * Moves colours between premultiplied 8-bit sRGB and linear light so that they can be mixed as
 * light. to_linear and to_color32 divide alpha out before the transfer curve and multiply it back
 * after, because the curve applies to straight colours. button_body does its mixing between these
 * two, and to_straight_u32 serves as the last step before drawing.
 */
#include "chrome/look_colors.h"

#include <algorithm>
#include <cmath>

namespace zelmot {

namespace {

float srgb_to_linear(float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); }
float linear_to_srgb(float x) { return x <= 0.0031308f ? x * 12.92f : 1.055f * std::pow(x, 1.0f / 2.4f) - 0.055f; }
uint8_t to_8bit(float unit) { return uint8_t(std::clamp(std::floor(unit * 255.0f + 0.5f), 0.0f, 255.0f)); }

}  // namespace

Color32 Color32::unmultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    auto m = [a](uint8_t c) { return uint8_t((c * a + 127) / 255); };
    return {m(r), m(g), m(b), a};
}

LinearRgba operator*(LinearRgba c, float k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
LinearRgba operator+(LinearRgba x, LinearRgba y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }

LinearRgba to_linear(Color32 c) {
    // Zero alpha cannot be divided out, so the channels convert as they are and survive a round
    // trip through to_color32.
    if (c.a == 0) {
        return {srgb_to_linear(c.r / 255.0f), srgb_to_linear(c.g / 255.0f), srgb_to_linear(c.b / 255.0f), 0.0f};
    }
    float a = c.a / 255.0f;
    float inv = 1.0f / float(c.a);
    return {srgb_to_linear(c.r * inv) * a, srgb_to_linear(c.g * inv) * a, srgb_to_linear(c.b * inv) * a, a};
}

Color32 to_color32(LinearRgba c) {
    float a = std::clamp(c.a, 0.0f, 1.0f);
    if (a <= 0.0f) return {to_8bit(linear_to_srgb(std::clamp(c.r, 0.0f, 1.0f))), to_8bit(linear_to_srgb(std::clamp(c.g, 0.0f, 1.0f))),
                           to_8bit(linear_to_srgb(std::clamp(c.b, 0.0f, 1.0f))), 0};
    // The clamp after the division keeps every stored channel at or below alpha.
    auto channel = [a](float v) { return to_8bit(linear_to_srgb(std::clamp(v / a, 0.0f, 1.0f)) * a); };
    return {channel(c.r), channel(c.g), channel(c.b), to_8bit(a)};
}

Color32 button_body(Color32 base, float hover, float press) {
    LinearRgba lit = to_linear(base) * (1.0f - hover) + LinearRgba::grey(hover);
    float dark = 0.32f * press;
    return to_color32(lit * (1.0f - dark) + LinearRgba{0, 0, 0, dark});
}

uint32_t to_straight_u32(Color32 c) {
    if (c.a == 0) return 0;
    // Adding half of alpha rounds to nearest, and the cap catches channels larger than alpha,
    // which would overflow into the neighbouring byte.
    auto un = [&](uint8_t v) { return uint32_t(std::min(255, (v * 255 + c.a / 2) / c.a)); };
    return un(c.r) | un(c.g) << 8 | un(c.b) << 16 | uint32_t(c.a) << 24;
}

}  // namespace zelmot
