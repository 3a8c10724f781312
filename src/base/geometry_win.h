// The geometry vocabulary at the Win32 boundary: RECT holds edges, POINT a point, both in
// 32-bit LONG.
#pragma once

#include <windows.h>

#include "base/geometry.h"

namespace zelmot {

inline Rect rect_from_win(const RECT& r) { return Rect::from_edges(r.left, r.top, r.right, r.bottom); }
inline RECT to_win_rect(const Rect& r) { return {r.x(), r.y(), r.right(), r.bottom()}; }

inline Point point_from_win(POINT p) { return {p.x, p.y}; }
inline POINT to_win_point(Point p) { return {p.x, p.y}; }

}  // namespace zelmot
