#include "base/geometry.h"

#include "base/rounding.h"

namespace zelmot {

Point to_rounded_point(PointF p) { return {round_to_i32(p.x), round_to_i32(p.y)}; }

Point to_truncated_point(PointF p) { return {truncate_to_i32(p.x), truncate_to_i32(p.y)}; }

}  // namespace zelmot
