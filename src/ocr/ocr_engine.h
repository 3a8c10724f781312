// Text recognition as one sequence of steps over the system's recognizer: the runtime
// start, the language choice, the image's preparation and hand-over, the recognition, its
// lines and the recognising language's name. The steps and their error texts live here;
// the recognizer itself is reached through OcrRuntime (the Windows Runtime on Windows, a
// fake in tests).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/rgba_bitmap.h"
#include "ocr/ocr_outcome.h"

namespace zelmot {

// A failing runtime call gives its HRESULT.
template <typename T>
using RuntimeResult = std::expected<T, uint32_t>;

// One recognition's worth of the system's recognizer, called in the order below on the
// recognizing thread. It holds the runtime objects the calls make; leave() releases them.
class OcrRuntime {
public:
    virtual ~OcrRuntime() = default;

    // The thread joins the runtime's multithreaded apartment.
    virtual RuntimeResult<void> enter() = 0;
    // Releases every object made since enter(), then leaves the apartment. Called once,
    // and only after enter() succeeded.
    virtual void leave() = 0;

    // The user's default locale name; empty when it cannot be read.
    virtual std::string user_locale_name() = 0;
    // Makes the language of `tag` and asks the engine whether it recognises it: false when
    // the language cannot be made, the question fails or the answer is no. The language
    // made is the one create_engine_for_language() uses.
    virtual bool is_language_supported(std::string_view tag) = 0;
    // The engine of that language; false when the system gives none without an error.
    virtual RuntimeResult<bool> create_engine_for_language() = 0;
    // The engine of the first of the user's profile languages it can recognise; false
    // when there is none.
    virtual RuntimeResult<bool> create_engine_from_profile_languages() = 0;

    // The largest side of an image the engine takes.
    virtual RuntimeResult<uint32_t> max_image_dimension() = 0;
    // The pixels, blue-green-red-alpha, width × height × 4 bytes, copied into the
    // runtime's buffer and made into its bitmap (alpha ignored).
    virtual RuntimeResult<void> hand_over(std::span<const uint8_t> bgra, int32_t width, int32_t height) = 0;
    // Recognises the bitmap; blocks until the engine has finished.
    virtual RuntimeResult<void> recognize() = 0;
    // The recognised lines, one at a time: the next line's text, or none at the end of
    // the list (which a failure to step to the next line also ends). An error only when
    // the text of a line cannot be read. The first call also reads the list itself;
    // failing that is an error.
    virtual RuntimeResult<std::optional<std::string>> next_line() = 0;
    // The native name of the language the engine recognised in.
    virtual RuntimeResult<std::string> recognizer_language_name() = 0;
};

// Recognises the text of `image` in the language `tag` (empty: the Windows language). The
// image is prepared in place and released when the call ends. A runtime failure reads as
// the system's description of its HRESULT and the code (hresult_text).
OcrOutcome recognize_with_runtime(OcrRuntime& runtime, RgbaBitmap image, std::string_view tag);

// Texts of the outcomes that are not the system's own.
std::string language_unavailable_text(std::string_view tag);
inline constexpr char kNoRecognitionLanguageText[] = "В Windows не найден доступный язык распознавания текста";
std::string recognition_unavailable_text(std::string_view error);
std::string no_engine_for_language_text(std::string_view tag);

}  // namespace zelmot
