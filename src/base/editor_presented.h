// The one-shot message that the editor window has been composed on screen: the window's
// shaping sends it, the region-selection thread keeps its frozen overlay until it arrives.
#pragma once

#include "base/native_window.h"

namespace zelmot {

struct EditorPresented {
    NativeWindow window = nullptr;
};

}  // namespace zelmot
