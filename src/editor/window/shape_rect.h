// One visible piece of the editor window in GUI points, for the window's shape.
#pragma once

namespace zelmot {

struct ShapeRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    float corner = 0;  // radius
    bool operator==(const ShapeRect&) const = default;
};

}  // namespace zelmot
