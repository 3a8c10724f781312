// Text recognition through the Windows Runtime's recognizer (Windows.Media.Ocr).
#pragma once

#include <string_view>

#include "base/rgba_bitmap.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

// Reads the text of `image` in the language `tag` ("ru-RU", "en-US"; empty: the Windows
// language). Blocks the calling thread, which is in the runtime's multithreaded apartment
// for the call only, until the engine has finished. The image is released by the call.
OcrOutcome recognize_text(RgbaBitmap image, std::string_view tag);

}  // namespace zelmot
