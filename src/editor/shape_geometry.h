// The points of the editor's shapes in integer pixels of an RgbaBitmap (x right, y down):
// arrows as float polygons, ellipses and rounded rectangles as closed outlines. The pixels
// themselves are set by the rasteriser (pixel_raster). Floating-point work is 32-bit and uses
// only basic operations plus the fixed table for whole degrees, so both builds give the same
// bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "base/geometry.h"

namespace zelmot {

// A pixel of the image an annotation is drawn on.
using ImagePoint = Point;

using FloatPolygon = std::vector<PointF>;

// One rounded corner; the radius is shared by the four corners of a rectangle.
struct RoundCorner {
    int32_t cx = 0;
    int32_t cy = 0;
    int32_t start_degrees = 0;
};

enum class ArrowStyle : uint8_t { Normal, Open, Hollow, DoubleHeaded, Wide };

struct ArrowHeadParams {
    PointF normal;
    float head_length = 0;      // G
    float head_half_width = 0;  // H
    float shaft_half = 0;       // t
};

// Shaft first, then the tip's head polygons, then the tail's; empty below half a pixel.
std::vector<FloatPolygon> arrow_polygons(ImagePoint tail, ImagePoint tip, int32_t line_width,
                                         ArrowStyle style);
void append_arrow_head(std::vector<FloatPolygon>& out, PointF tip, PointF direction,
                       const ArrowHeadParams& params, ArrowStyle style);

// 181 points, the first and last equal.
std::vector<ImagePoint> ellipse_points(ImagePoint first, ImagePoint last);
// 28 points clockwise from the top edge's right end.
std::vector<ImagePoint> rounded_rect_points(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                            int32_t radius);
// Rounded, consecutive duplicates merged, a closing duplicate removed.
std::vector<ImagePoint> round_polygon_points(const FloatPolygon& polygon);

}  // namespace zelmot
