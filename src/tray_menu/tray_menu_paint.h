// Look of the owner-drawn tray menu: palette, metrics at a DPI scale and the pixels of one
// item. Platform-free so the exact composition can be checked without a window; the Win32
// side only copies the buffer to the item's device context and draws the text over it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/color_text.h"
#include "base/geometry.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

struct TrayMenuPalette {
    Rgb background;      // menu brush, the area outside the items
    Rgb gradient_start;  // item gradient at t = 0 (top left of the menu)
    Rgb gradient_end;    // item gradient at t = 1 (bottom right)
    Rgb highlight;       // rounded box under the pointer
    Rgb separator;
    Rgb ink;  // text and icon
};

TrayMenuPalette tray_menu_palette(bool dark);

// A size at scale 1 times `scale`, rounded half away from zero, saturated to int32 (NaN: 0).
int32_t scale_tray_metric(double value, float scale);

// Every size of the menu in physical pixels at one scale.
struct TrayMenuMetrics {
    int32_t item_width = 0;
    int32_t item_height = 0;
    int32_t separator_height = 0;
    int32_t font_height = 0;        // negative: character height, as CreateFontW takes it
    int32_t icon_size = 1;          // S, at least 1
    int32_t icon_centre = 0;        // from the item's left edge
    int32_t text_left = 0;          // from the item's left edge
    int32_t highlight_radius = 0;   // R
    int32_t highlight_inset_x = 0;  // left and right
    int32_t highlight_inset_y = 1;  // top and bottom, never scaled
    int32_t separator_inset = 0;    // left and right
};

TrayMenuMetrics tray_menu_metrics(float scale);

Size measure_tray_menu_item(bool separator, const TrayMenuMetrics& metrics);

// What one item draw needs besides the palette and metrics.
struct TrayItemPaint {
    int32_t width = 0, height = 0;  // the item rectangle (W × H)
    uint32_t index = 0;             // row of the item
    uint32_t row_count = 10;        // N
    bool separator = false;
    bool selected = false;                // ODS_SELECTED; ignored for separators
    std::span<const uint8_t> icon_mask = {};  // icon_size² coverage values; empty: no icon
};

// The item's W × H pixels, top row first, each stored as blue, green, red and a zero byte
// (the layout SetDIBitsToDevice takes for a 32-bit top-down DIB). Empty when W or H is 0.
std::vector<uint8_t> compose_tray_menu_item(const TrayItemPaint& item, const TrayMenuMetrics& metrics,
                                            const TrayMenuPalette& palette);

// The same pixels as an opaque RgbaBitmap (tests, previews).
RgbaBitmap tray_item_pixels_to_rgba(std::span<const uint8_t> bgrx, int32_t width, int32_t height);

}  // namespace zelmot
