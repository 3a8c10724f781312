// Desktop Window Manager values that the mingw-w64 headers in use do not declare, written
// from the public API documentation. Named in our namespace so that a newer header that
// declares them as enumerators cannot clash.
#pragma once

#include <windows.h>

namespace zelmot {

inline constexpr DWORD kDwmWindowCornerPreference = 33;  // DWMWA_WINDOW_CORNER_PREFERENCE
inline constexpr DWORD kDwmBorderColor = 34;             // DWMWA_BORDER_COLOR
inline constexpr DWORD kDwmCornerDoNotRound = 1;         // DWMWCP_DONOTROUND (4 bytes)
inline constexpr DWORD kDwmColorNone = 0xFFFFFFFE;       // DWMWA_COLOR_NONE

}  // namespace zelmot
