// Colour arithmetic of the look: 8-bit premultiplied colours and their linear-light form,
// in which the glass painter and the buttons mix colours.
#pragma once

#include <cstdint>

namespace zelmot {

// 8-bit sRGB, premultiplied by alpha (opaque colours read the same either way).
struct Color32 {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Color32&) const = default;

    static constexpr Color32 rgb(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b, 255}; }
    // From unmultiplied components.
    static Color32 unmultiplied(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
};

// Linear-light premultiplied RGBA, components 0..1.
struct LinearRgba {
    float r = 0, g = 0, b = 0, a = 0;
    bool operator==(const LinearRgba&) const = default;

    static constexpr LinearRgba grey(float v) { return {v, v, v, v}; }  // premultiplied white or black
};

LinearRgba operator*(LinearRgba c, float k);
LinearRgba operator+(LinearRgba x, LinearRgba y);

LinearRgba to_linear(Color32 c);
Color32 to_color32(LinearRgba c);

// Brightened towards white by `hover` (0..1), then darkened towards opaque black by
// 0.32 · press: the body of the program's own buttons.
Color32 button_body(Color32 base, float hover, float press);

// Straight (unmultiplied) RGBA packed as the GUI toolkit wants it (red in the low byte).
uint32_t to_straight_u32(Color32 c);

}  // namespace zelmot
