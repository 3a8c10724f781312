// Rectangles of the virtual desktop and the pure geometry of a grab (no GDI here), so that
// the mapping of points into a stretched picture can be tested natively.
#pragma once

#include <cstdint>

namespace zelmot {

// Physical pixels of the virtual desktop; x and y may be negative on multi-monitor desks.
struct ScreenRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const ScreenRect&) const = default;
};

// The ring drawn at a recent mouse click.
struct ClickHighlight {
    bool on = false;
    int32_t x = 0;  // the click point, virtual-desktop pixels
    int32_t y = 0;
    uint32_t color = 0x003BEBFF;  // COLORREF 0x00BBGGRR; the setting's default #FFEB3B
};

inline constexpr int32_t kClickRingRadius = 15;
inline constexpr int32_t kClickRingPenWidth = 3;

// Whether the point lies in the rectangle: left and top inclusive, right and bottom exclusive.
bool rect_contains(const ScreenRect& rect, int32_t x, int32_t y);

// Truncation toward zero, saturating at the 32-bit limits; NaN gives 0.
int32_t saturate_to_i32(double value);

struct SurfacePoint {
    int32_t x = 0;
    int32_t y = 0;
    bool operator==(const SurfacePoint&) const = default;
};

// Maps a desktop point of `source` into a surface of the given size (stretch-aware).
SurfacePoint map_to_surface(const ScreenRect& source, int32_t surface_width, int32_t surface_height,
                            int32_t x, int32_t y);

// The DPI scale from a monitor's effective DPI: 1.0 when the query failed or gave 0.
float dpi_scale_from(bool query_ok, uint32_t dpi_x);

}  // namespace zelmot
