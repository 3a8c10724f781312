#include "ocr/ocr_engine.h"

#include <fmt/format.h>

#include <climits>
#include <new>
#include <utility>

#include "base/error_text.h"
#include "ocr/ocr_preparation.h"

namespace zelmot {

namespace {

constexpr uint32_t kOutOfMemory = 0x8007000E;       // E_OUTOFMEMORY
constexpr uint32_t kArithmeticOverflow = 0x80070216;  // HRESULT of ERROR_ARITHMETIC_OVERFLOW

// Leaves the apartment once, on every way out of the call.
class ApartmentScope {
public:
    explicit ApartmentScope(OcrRuntime& runtime) : runtime_(runtime) {}
    ApartmentScope(const ApartmentScope&) = delete;
    ApartmentScope& operator=(const ApartmentScope&) = delete;
    ~ApartmentScope() { runtime_.leave(); }

private:
    OcrRuntime& runtime_;
};

// A recognition inside the apartment: the engine for the language, the image prepared and
// handed over, the recognition, and its lines joined.
OcrOutcome recognize_inside(OcrRuntime& runtime, RgbaBitmap image, std::string_view tag) {
    const auto unavailable = [](uint32_t code) { return OcrFailed{recognition_unavailable_text(hresult_text(code))}; };

    // The language: an explicit tag never falls back; the Windows language is the user's
    // locale, then the profile languages.
    const std::string candidate = tag.empty() ? runtime.user_locale_name() : std::string(tag);
    // This call also makes the language that create_engine_for_language() uses, so it must come
    // first.
    if (runtime.is_language_supported(candidate)) {
        const RuntimeResult<bool> made = runtime.create_engine_for_language();
        if (!made) return OcrFailed{hresult_text(made.error())};
        if (!*made) return OcrFailed{no_engine_for_language_text(candidate)};
    } else if (!tag.empty()) {
        return OcrFailed{language_unavailable_text(tag)};
    } else {
        const RuntimeResult<bool> made = runtime.create_engine_from_profile_languages();
        if (!made || !*made) return OcrFailed{kNoRecognitionLanguageText};
    }

    // Inversion comes before the swap because luma() is given red first, while hand_over() wants
    // blue first.
    invert_dark_background(image);
    const RuntimeResult<uint32_t> limit = runtime.max_image_dimension();
    if (!limit) return unavailable(limit.error());
    scale_for_recognition(image, *limit);
    swap_red_blue(image);

    // The runtime takes the byte count as 32 bits.
    const uint64_t bytes = uint64_t(image.width) * uint64_t(image.height) * 4;
    // For example, 40000 × 30000 pixels need 4,800,000,000 bytes, above the limit of
    // 4,294,967,295.
    if (bytes > UINT32_MAX) return unavailable(kArithmeticOverflow);
    if (const RuntimeResult<void> handed = runtime.hand_over(image.pixels, image.width, image.height); !handed) {
        return unavailable(handed.error());
    }
    image = {};  // the runtime holds its own copy now
    if (const RuntimeResult<void> done = runtime.recognize(); !done) return unavailable(done.error());

    OcrText result;
    // A flag, not a test for empty text, decides on the line feed, so an empty first line keeps
    // its place: an empty line and then "a" give a line feed followed by "a".
    bool first = true;
    for (;;) {
        RuntimeResult<std::optional<std::string>> line = runtime.next_line();
        if (!line) return unavailable(line.error());
        if (!*line) break;
        if (!first) result.text += '\n';
        result.text += **line;
        first = false;
    }
    // Read while the engine still exists; the caller's scope releases it after this function has
    // returned.
    RuntimeResult<std::string> name = runtime.recognizer_language_name();
    if (!name) return unavailable(name.error());
    result.language_name = std::move(*name);
    return result;
}

}  // namespace

std::string language_unavailable_text(std::string_view tag) {
    return fmt::format(
        "Язык {} недоступен для OCR. Установите для него распознавание текста в языковых параметрах Windows.", tag);
}

std::string recognition_unavailable_text(std::string_view error) {
    return fmt::format("Распознавание Windows недоступно: {}", error);
}

std::string no_engine_for_language_text(std::string_view tag) {
    return fmt::format("Распознавание Windows не создало распознаватель для языка {}", tag);
}

OcrOutcome recognize_with_runtime(OcrRuntime& runtime, RgbaBitmap image, std::string_view tag) {
    if (const RuntimeResult<void> entered = runtime.enter(); !entered) return OcrFailed{hresult_text(entered.error())};
    OcrOutcome outcome;
    // Built only after enter() succeeded, so a failed start is never followed by leave(). The
    // catch below lies inside its lifetime, so the apartment is left on that path too.
    ApartmentScope apartment(runtime);
    try {
        outcome = recognize_inside(runtime, std::move(image), tag);
    } catch (const std::bad_alloc&) {
        outcome = OcrFailed{recognition_unavailable_text(hresult_text(kOutOfMemory))};
    }
    return outcome;
}

}  // namespace zelmot
