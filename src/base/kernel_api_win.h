// Kernel values that the mingw-w64 headers in use do not declare, written from the public
// API documentation. Named in our namespace so that a newer header cannot clash.
#pragma once

#include <windows.h>

namespace zelmot {

// CreateWaitableTimerExW flag CREATE_WAITABLE_TIMER_HIGH_RESOLUTION (Windows 10, 1803 on);
// older systems refuse it and an ordinary timer is made instead.
inline constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;

}  // namespace zelmot
