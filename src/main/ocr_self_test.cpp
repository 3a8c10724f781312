/*
 * Checks text recognition end to end: a known text is drawn in black on white, handed to the
 * supplied recognizer, and searched for in its answer. The recognizer and the font bytes are
 * passed in, so the check itself depends on no particular engine or font file.
 */
#include "main/ocr_self_test.h"

#include <fmt/format.h>

#include <utility>
#include <variant>

namespace zelmot {

namespace {
constexpr int32_t kTextLeft = 30, kTextTop = 25;
constexpr float kTextHeight = 50.0f;
constexpr Rgba8 kWhite{255, 255, 255, 255}, kBlack{0, 0, 0, 255};

// Letters a to z only; every other byte stays, so no UTF-8 sequence changes.
std::string ascii_upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    }
    return text;
}
}  // namespace

RgbaBitmap make_ocr_test_image(const FontFace& font) {
    RgbaBitmap image(kOcrTestWidth, kOcrTestHeight, kWhite);
    draw_text(image, font, kTextLeft, kTextTop, kTextHeight, kOcrTestText, kBlack);
    return image;
}

std::expected<void, std::string> check_ocr_test_result(const OcrOutcome& outcome) {
    if (const auto* failed = std::get_if<OcrFailed>(&outcome)) return std::unexpected(failed->text);
    const std::string& text = std::get<OcrText>(outcome).text;
    // Finding the text anywhere is enough, so extra characters around it do no harm. Only the
    // answer is upper-cased, so the expected text must hold no lower-case ASCII letters.
    if (ascii_upper(text).find(kOcrTestText) == std::string::npos) {
        return std::unexpected(fmt::format("Неожиданный результат OCR: {}", text));
    }
    return {};
}

std::expected<void, std::string> run_ocr_self_test(std::optional<std::string> font_bytes,
                                                   const TextRecognizer& recognize) {
    // Missing bytes and bytes that do not parse both end as a null font and share one error.
    const FontPtr font = font_bytes ? FontFace::parse(std::move(*font_bytes)) : nullptr;
    if (!font) return std::unexpected("Не найден системный шрифт для проверки OCR");
    return check_ocr_test_result(recognize(make_ocr_test_image(*font), kOcrTestLanguage));
}

}  // namespace zelmot
