#include "tray_menu/tray_menu_paint.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "base/rounding.h"

namespace zelmot {
namespace {

// Sizes at scale 1, in pixels.
constexpr double kItemWidth = 191;
constexpr double kItemHeight = 38;
constexpr double kSeparatorHeight = 7;
constexpr double kFontHeight = -14;
constexpr double kIconSize = 32;
constexpr double kIconCentre = 21;
constexpr double kTextLeft = 44;
constexpr double kHighlightRadius = 8;
constexpr double kHighlightInsetX = 3;
constexpr int32_t kHighlightInsetY = 1;
constexpr double kSeparatorInset = 7;

// The gradient runs over the whole menu: 32 % of it across an item, 68 % down the rows.
constexpr double kGradientAcross = 0.32;
constexpr double kGradientDown = 0.68;

uint8_t gradient_channel(uint8_t start, uint8_t end, double t) {
    double v = double(start) + (double(end) - double(start)) * t;
    v = std::clamp(v, 0.0, 255.0);
    // The cast drops the fraction: halfway from 242 to 255 is 248.5, stored as 248.
    return uint8_t(v);
}

// Mixes ink over a channel by coverage a: 0 keeps the channel, 255 gives pure ink. Channel 32 with
// ink 241 at 128 is (4064 + 30848) / 255, which gives 136.
uint8_t blend_ink(uint8_t channel, uint8_t ink, uint32_t a) {
    return uint8_t((uint32_t(channel) * (255 - a) + uint32_t(ink) * a) / 255);
}

}  // namespace

TrayMenuPalette tray_menu_palette(bool dark) {
    if (dark) {
        return {{32, 38, 48}, {38, 48, 66}, {16, 22, 34}, {57, 84, 119}, {77, 93, 115}, {241, 245, 249}};
    }
    return {{242, 245, 246}, {255, 255, 255}, {226, 232, 240}, {198, 219, 245}, {181, 193, 206}, {23, 38, 56}};
}

int32_t scale_tray_metric(double value, float scale) { return round_to_i32(value * double(scale)); }

TrayMenuMetrics tray_menu_metrics(float scale) {
    TrayMenuMetrics m;
    m.item_width = scale_tray_metric(kItemWidth, scale);
    m.item_height = scale_tray_metric(kItemHeight, scale);
    m.separator_height = scale_tray_metric(kSeparatorHeight, scale);
    // The sign survives scaling: -14 at 1.25 is -17.5, which rounds to -18.
    m.font_height = scale_tray_metric(kFontHeight, scale);
    // A tiny scale could round to 0; the icon keeps at least one pixel.
    m.icon_size = std::max(scale_tray_metric(kIconSize, scale), 1);
    m.icon_centre = scale_tray_metric(kIconCentre, scale);
    m.text_left = scale_tray_metric(kTextLeft, scale);
    m.highlight_radius = scale_tray_metric(kHighlightRadius, scale);
    m.highlight_inset_x = scale_tray_metric(kHighlightInsetX, scale);
    m.highlight_inset_y = kHighlightInsetY;
    m.separator_inset = scale_tray_metric(kSeparatorInset, scale);
    return m;
}

Size measure_tray_menu_item(bool separator, const TrayMenuMetrics& metrics) {
    return {metrics.item_width, separator ? metrics.separator_height : metrics.item_height};
}

std::vector<uint8_t> compose_tray_menu_item(const TrayItemPaint& item, const TrayMenuMetrics& metrics,
                                            const TrayMenuPalette& palette) {
    const int64_t w = item.width, h = item.height;
    if (w <= 0 || h <= 0) return {};
    assert(item.row_count > 0 && "a menu has rows");
    std::vector<uint8_t> out(size_t(w) * size_t(h) * 4);
    auto put = [&](int64_t x, int64_t y, Rgb c) {
        uint8_t* p = out.data() + (size_t(y) * size_t(w) + size_t(x)) * 4;
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0;
    };

    // Background gradient, by item index rather than by pixel height.
    const Rgb& g0 = palette.gradient_start;
    const Rgb& g1 = palette.gradient_end;
    for (int64_t y = 0; y < h; ++y) {
        const double down = kGradientDown * (double(item.index) + double(y) / double(h)) / double(item.row_count);
        for (int64_t x = 0; x < w; ++x) {
            const double t = std::min(1.0, kGradientAcross * double(x) / double(w) + down);
            put(x, y, {gradient_channel(g0.r, g1.r, t), gradient_channel(g0.g, g1.g, t), gradient_channel(g0.b, g1.b, t)});
        }
    }

    if (item.separator) {
        const int64_t y = h / 2;
        const int64_t q = metrics.separator_inset;
        for (int64_t x = std::max<int64_t>(q + 1, 0); x < w - q && x < w; ++x) put(x, y, palette.separator);
        return out;
    }

    if (item.selected) {
        // A rounded box inset m left and right and 1 top and bottom.
        const int64_t r = metrics.highlight_radius;
        const int64_t m = metrics.highlight_inset_x;
        const int64_t my = metrics.highlight_inset_y;
        for (int64_t y = 0; y < h; ++y) {
            const int64_t dy = std::max<int64_t>(my + r - std::min(y, h - 1 - y), 0);
            for (int64_t x = 0; x < w; ++x) {
                const int64_t dx = std::max<int64_t>(m + r - std::min(x, w - 1 - x), 0);
                if (dx * dx + dy * dy <= r * r) put(x, y, palette.highlight);
            }
        }
    }

    const int64_t s = metrics.icon_size;
    if (!item.icon_mask.empty()) {
        assert(int64_t(item.icon_mask.size()) == s * s && "icon mask matches the icon size");
        const int64_t left = std::max<int64_t>(int64_t(metrics.icon_centre) - s / 2, 0);
        const int64_t top = std::max<int64_t>(h - s, 0) / 2;
        const Rgb& ink = palette.ink;
        for (int64_t my = 0; my < s && top + my < h; ++my) {
            for (int64_t mx = 0; mx < s && left + mx < w; ++mx) {
                const uint32_t a = item.icon_mask[size_t(my * s + mx)];
                if (a == 0) continue;
                uint8_t* p = out.data() + (size_t(top + my) * size_t(w) + size_t(left + mx)) * 4;
                p[0] = blend_ink(p[0], ink.b, a);
                p[1] = blend_ink(p[1], ink.g, a);
                p[2] = blend_ink(p[2], ink.r, a);
            }
        }
    }
    return out;
}

RgbaBitmap tray_item_pixels_to_rgba(std::span<const uint8_t> bgrx, int32_t width, int32_t height) {
    RgbaBitmap bitmap(width, height);
    // Input shorter than the bitmap leaves it as constructed instead of reading past the end.
    if (bitmap.empty() || bgrx.size() < bitmap.pixels.size()) return bitmap;
    for (size_t i = 0; i < bitmap.pixels.size(); i += 4) {
        bitmap.pixels[i] = bgrx[i + 2];
        bitmap.pixels[i + 1] = bgrx[i + 1];
        bitmap.pixels[i + 2] = bgrx[i];
        // The composed fourth byte is 0, which as alpha would mean fully transparent, so it is
        // replaced rather than copied.
        bitmap.pixels[i + 3] = 255;
    }
    return bitmap;
}

}  // namespace zelmot
