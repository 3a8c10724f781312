// A native window handle as platform-free code sees it (an HWND on Windows).
#pragma once

namespace zelmot {

using NativeWindow = void*;

}  // namespace zelmot
