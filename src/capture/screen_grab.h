// The pure geometry of a grab (no GDI here): the click ring, the mapping of desktop points
// into a stretched picture and the monitor's DPI scale, so that they can be tested natively.
#pragma once

#include <cstdint>

#include "base/geometry.h"

namespace zelmot {

// The ring drawn at a recent mouse click.
struct ClickHighlight {
    bool on = false;
    int32_t x = 0;  // the click point, virtual-desktop pixels
    int32_t y = 0;
    uint32_t color = 0x003BEBFF;  // COLORREF 0x00BBGGRR; the setting's default #FFEB3B
};

inline constexpr int32_t kClickRingRadius = 15;
inline constexpr int32_t kClickRingPenWidth = 3;

// Maps a desktop point of `source` into a surface of the given size (stretch-aware): the
// point in the surface's pixels, truncated toward zero.
Point map_to_surface(const ScreenRect& source, int32_t surface_width, int32_t surface_height, int32_t x, int32_t y);

// The DPI scale from a monitor's effective DPI: 1.0 when the query failed or gave 0.
float dpi_scale_from(bool query_ok, uint32_t dpi_x);

}  // namespace zelmot
