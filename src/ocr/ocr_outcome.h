// What one text recognition gives back, and the blocking call that makes it, as the
// recognition worker sees it.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "base/rgba_bitmap.h"

namespace zelmot {

struct OcrText {
    std::string text;           // the lines' texts joined by line feeds, none at the end
    std::string language_name;  // native name of the recognising language
};
struct OcrFailed {
    std::string text;  // a user-facing sentence, shown unchanged
};
using OcrOutcome = std::variant<OcrText, OcrFailed>;

// Reads the text of `image` in the language `tag` ("ru-RU"; empty: the Windows language).
// Blocks until the engine has finished; called on the recognition worker.
using TextRecognizer = std::function<OcrOutcome(RgbaBitmap image, std::string_view tag)>;

}  // namespace zelmot
