// The self-test's text-recognition check: "SCREEN TEST" drawn in the system's interface
// font on a white image, read back in English and looked for in any letter case.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "base/rgba_bitmap.h"
#include "editor/font_face.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

inline constexpr int32_t kOcrTestWidth = 600;
inline constexpr int32_t kOcrTestHeight = 140;
inline constexpr char kOcrTestText[] = "SCREEN TEST";
inline constexpr char kOcrTestLanguage[] = "en-US";

// Opaque white, the text in opaque black with its top-left at (30, 25), 50 pixels high.
RgbaBitmap make_ocr_test_image(const FontFace& font);

// Passes when the recognised text, upper-cased in ASCII, holds "SCREEN TEST"; an error
// outcome's text is the failure.
std::expected<void, std::string> check_ocr_test_result(const OcrOutcome& outcome);

// The whole check with the font file's bytes (none: the font is missing) and the recognizer.
std::expected<void, std::string> run_ocr_self_test(std::optional<std::string> font_bytes,
                                                   const TextRecognizer& recognize);

}  // namespace zelmot
