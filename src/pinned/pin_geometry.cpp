/*
 * Converts between image, client and window sizes in double arithmetic and holds no state. A new
 * window's size goes through pin_display_size and then pin_outer_size; the zoom reset repeats that
 * second step, so it asks for the opening size again. Wheel steps scale the outer window, and
 * pin_image_in_client refits the image to the client area that results.
 */
#include "pinned/pin_geometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/rounding.h"

namespace zelmot {

Size pin_display_size(uint32_t image_width, uint32_t image_height) {
    const double w = double(image_width), h = double(image_height);
    // For 1600 × 900 the height allows 0.667 and the width 0.5, so 0.5 wins and gives 800 × 450. A
    // zero side divides to infinity and so never sets the scale.
    double s = double(kPinMaxFitHeight) / h;
    const double by_width = double(kPinMaxFitWidth) / w;
    if (std::isnan(s) || by_width < s) s = by_width;
    s = std::min(s, 1.0);
    return {round_to_i32(w * s), round_to_i32(h * s)};
}

Size pin_outer_size(Size display) {
    const auto add = [](int32_t a, int32_t b) {
        return int32_t(std::min<int64_t>(int64_t(a) + b, std::numeric_limits<int32_t>::max()));
    };
    return {add(display.width, kPinFrameExtraWidth), add(display.height, kPinFrameExtraHeight)};
}

Size pin_wheel_size(Size outer, int32_t wheel_delta) {
    const double f = wheel_delta > 0 ? kPinWheelFactor : 1.0 / kPinWheelFactor;
    // The sides are clamped separately and lose their fractions: 816 × 489 grows to 913 × 547, and
    // one notch back gives 815 × 488.
    const double w = std::clamp(double(outer.width) * f, double(kPinMinOuterWidth), double(kPinMaxOuterWidth));
    const double h = std::clamp(double(outer.height) * f, double(kPinMinOuterHeight), double(kPinMaxOuterHeight));
    return {int32_t(w), int32_t(h)};
}

Rect pin_image_in_client(Size client, uint32_t image_width, uint32_t image_height) {
    const double fw = double(client.width) / double(image_width);
    const double fh = double(client.height) / double(image_height);
    const double f = std::isnan(fh) ? fw : std::min(fw, fh);
    const int32_t w = round_to_i32(double(image_width) * f);
    const int32_t h = round_to_i32(double(image_height) * f);
    // A 400 × 200 image in an 800 × 600 client is doubled to 800 × 400 and placed at (0, 100).
    return {int32_t((int64_t(client.width) - w) / 2), int32_t((int64_t(client.height) - h) / 2), w, h};
}

PinMenuEffect pin_menu_effect(uint32_t command, Size display) {
    switch (PinMenuItem(command)) {
        case PinMenuItem::ReturnToEditor: return {true, true, std::nullopt};
        case PinMenuItem::ResetZoom: return {false, false, pin_outer_size(display)};
        case PinMenuItem::Close: return {false, true, std::nullopt};
    }
    return {};
}

}  // namespace zelmot
