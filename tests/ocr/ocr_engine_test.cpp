// The recognition's step sequence over a fake recognizer: the language choice and its
// fall-backs, the error text of every step, the lines and the language name, what is handed
// over, and that the apartment is left once, after everything else.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/error_text.h"
#include "ocr/ocr_engine.h"

namespace zelmot {
namespace {

// E_FAIL, used where any failure will do.
constexpr uint32_t kFail = 0x80004005;
// REGDB_E_CLASSNOTREG, which activation gives when a class is not registered.
constexpr uint32_t kNotRegistered = 0x80040154;

// A scripted recognizer. A test sets the public fields, runs the recognition and then reads the
// log and the handed_ values. The defaults let a run for ru-RU or en-US succeed. The line position
// is not rewound, so a second complete run on the same object would find no lines.
class FakeRuntime final : public OcrRuntime {
public:
    // Steps that fail, by name, with their HRESULT.
    std::map<std::string, uint32_t> failing;
    std::string locale = "ru-RU";
    std::vector<std::string> supported = {"ru-RU", "en-US"};
    // False means that the step succeeds but makes no engine, which is a different case from an
    // entry in `failing`.
    bool engine_for_language = true;
    bool profile_engine = true;
    uint32_t limit = 10000;
    std::vector<std::string> lines = {"Привет", "мир"};
    // Index of the line whose text cannot be read. An entry for "lines" in `failing` stops at the
    // first line instead.
    std::optional<size_t> line_text_fails_at;
    std::string native_name = "русский";

    // The steps in call order, with the same step several times in a row kept once.
    std::vector<std::string> log;
    std::vector<uint8_t> handed_bytes;
    // -1 shows that nothing was handed over, since 0 is a size an empty image really has.
    int32_t handed_width = -1, handed_height = -1;

    RuntimeResult<void> enter() override { return step<void>("enter"); }
    // Logged directly and not through step(), which would fold two calls in a row into one and
    // hide a second leave.
    void leave() override { log.push_back("leave"); }
    std::string user_locale_name() override {
        log.push_back("locale");
        return locale;
    }
    // The tag goes into the log, so a test can see which language was asked about.
    bool is_language_supported(std::string_view tag) override {
        log.push_back("supported " + std::string(tag));
        return std::find(supported.begin(), supported.end(), tag) != supported.end();
    }
    RuntimeResult<bool> create_engine_for_language() override {
        // `!failed` is true for an error, not for a held false: a std::expected converts to bool
        // by whether it has a value. The false that step() returns on success is dropped and the
        // field answers.
        if (auto failed = step<bool>("engine for language"); !failed) return failed;
        return engine_for_language;
    }
    RuntimeResult<bool> create_engine_from_profile_languages() override {
        if (auto failed = step<bool>("profile engine"); !failed) return failed;
        return profile_engine;
    }
    RuntimeResult<uint32_t> max_image_dimension() override {
        if (auto failed = step<uint32_t>("limit"); !failed) return failed;
        return limit;
    }
    RuntimeResult<void> hand_over(std::span<const uint8_t> bgra, int32_t width, int32_t height) override {
        // Copied because the span points into the caller's memory, and recorded before the step
        // can fail.
        handed_bytes.assign(bgra.begin(), bgra.end());
        handed_width = width, handed_height = height;
        return step<void>("hand over");
    }
    RuntimeResult<void> recognize() override { return step<void>("recognize"); }
    // Gives a line, nothing at the end of the list, or an error. With two lines a complete reading
    // takes three calls.
    RuntimeResult<std::optional<std::string>> next_line() override {
        if (auto failed = step<std::optional<std::string>>("lines"); !failed) return failed;
        if (line_text_fails_at == next_) return std::unexpected(kFail);
        if (next_ >= lines.size()) return std::nullopt;
        return lines[next_++];
    }
    RuntimeResult<std::string> recognizer_language_name() override {
        if (auto failed = step<std::string>("language name"); !failed) return failed;
        return native_name;
    }

private:
    // Common body of the steps that can fail: logs the name unless it is already the last entry,
    // then returns the scripted error or an empty success. Callers with an answer of their own
    // replace that empty value.
    template <typename T>
    RuntimeResult<T> step(const std::string& name) {
        if (log.empty() || log.back() != name) log.push_back(name);
        if (auto it = failing.find(name); it != failing.end()) return std::unexpected(it->second);
        // A void result has no value to build, so it is returned default-made.
        if constexpr (std::is_void_v<T>) {
            return {};
        } else {
            return T{};
        }
    }
    size_t next_ = 0;
};

// A light picture, so the recognition has no cause to invert it.
RgbaBitmap light_image() { return RgbaBitmap(4, 2, {230, 230, 230, 255}); }

// Gives a fixed text when there was no failure, so a comparison with an expected message fails
// readably instead of throwing.
std::string failure_of(const OcrOutcome& outcome) {
    const auto* failed = std::get_if<OcrFailed>(&outcome);
    return failed ? failed->text : "(no failure)";
}

// The log of a successful run with the explicit tag ru-RU. It has no "locale" entry because the
// locale is not asked for when a tag is given.
const std::vector<std::string> kWholeRun = {"enter",  "supported ru-RU", "engine for language", "limit",
                                            "hand over", "recognize",   "lines",               "language name",
                                            "leave"};

TEST(OcrEngine, ARecognitionRunsEveryStepInOrderAndJoinsTheLines) {
    FakeRuntime runtime;
    runtime.lines = {"Zelmot распознаёт текст", "and a line in English", " indented "};
    const OcrOutcome outcome = recognize_with_runtime(runtime, light_image(), "ru-RU");
    ASSERT_TRUE(std::holds_alternative<OcrText>(outcome)) << failure_of(outcome);
    // Lines are joined by one newline with none after the last, and the spaces around a line are
    // kept.
    EXPECT_EQ(std::get<OcrText>(outcome).text, "Zelmot распознаёт текст\nand a line in English\n indented ");
    EXPECT_EQ(std::get<OcrText>(outcome).language_name, "русский");
    EXPECT_EQ(runtime.log, kWholeRun);
}

// Finding no text is a success, not a failure, and the language is still named.
TEST(OcrEngine, NoLinesGiveAnEmptyTextWithTheLanguageName) {
    FakeRuntime runtime;
    runtime.lines.clear();
    const OcrOutcome outcome = recognize_with_runtime(runtime, light_image(), "en-US");
    ASSERT_TRUE(std::holds_alternative<OcrText>(outcome)) << failure_of(outcome);
    EXPECT_EQ(std::get<OcrText>(outcome).text, "");
    EXPECT_EQ(std::get<OcrText>(outcome).language_name, "русский");
}

TEST(OcrEngine, LanguageChoice) {
    struct Case {
        const char* name;
        std::string tag, locale;
        bool profile_engine;
        std::vector<std::string> calls;  // up to the limit's step, or to the end of the call
        // Unset when the recognition is expected to succeed.
        std::optional<std::string> failure;
    };
    // Written out in full, so the test pins the wording itself.
    const std::string unavailable_de =
        "Язык de-DE недоступен для OCR. Установите для него распознавание текста в языковых параметрах Windows.";
    // A given tag that is not supported ends the call at once. Otherwise the locale is tried
    // first, then the profile languages: de-DE is not in the fake's list of ru-RU and en-US, so
    // "supported de-DE" is followed by "profile engine".
    const Case cases[] = {
        {"an explicit tag", "en-US", "ru-RU", true, {"enter", "supported en-US", "engine for language", "limit"}, {}},
        {"an explicit tag never falls back", "de-DE", "ru-RU", true, {"enter", "supported de-DE", "leave"},
         unavailable_de},
        {"the Windows language is the locale", "", "en-US", true,
         {"enter", "locale", "supported en-US", "engine for language", "limit"}, {}},
        {"then the profile languages", "", "de-DE", true,
         {"enter", "locale", "supported de-DE", "profile engine", "limit"}, {}},
        {"no profile engine either", "", "de-DE", false, {"enter", "locale", "supported de-DE", "profile engine", "leave"},
         std::string(kNoRecognitionLanguageText)},
        {"an unreadable locale", "", "", true, {"enter", "locale", "supported ", "profile engine", "limit"}, {}},
    };
    for (const Case& c : cases) {
        FakeRuntime runtime;
        runtime.locale = c.locale;
        runtime.profile_engine = c.profile_engine;
        const OcrOutcome outcome = recognize_with_runtime(runtime, light_image(), c.tag);
        // Compares just the start of the log: four expected calls are held against the first four
        // of a nine-entry run. The minimum keeps a run that stopped early from being read past its
        // end, and the shorter list then fails the comparison.
        const std::vector<std::string> calls(runtime.log.begin(),
                                             runtime.log.begin() + std::min(runtime.log.size(), c.calls.size()));
        EXPECT_EQ(calls, c.calls) << c.name;
        if (c.failure) {
            EXPECT_EQ(failure_of(outcome), *c.failure) << c.name;
        } else {
            EXPECT_TRUE(std::holds_alternative<OcrText>(outcome)) << c.name << ": " << failure_of(outcome);
        }
    }
}

// Three kinds of text are expected. Entering and making the engine for a language show the
// system's text alone, a failing profile engine reads as the message about missing languages, and
// the steps from the limit on put a prefix before the system's text.
TEST(OcrEngine, ErrorTextOfEachFailingStep) {
    struct Case {
        std::string step;
        std::string tag;
        std::string text;
        // False for "enter" alone: an apartment that was not joined must not be left.
        bool leaves;
    };
    // The system's description of the code differs between systems.
    const std::string alone = hresult_text(kFail);
    const std::string wrapped = "Распознавание Windows недоступно: " + alone;
    const Case cases[] = {
        {"enter", "ru-RU", alone, false},
        {"engine for language", "ru-RU", alone, true},
        {"profile engine", "", std::string(kNoRecognitionLanguageText), true},
        {"limit", "ru-RU", wrapped, true},
        {"hand over", "ru-RU", wrapped, true},
        {"recognize", "ru-RU", wrapped, true},
        {"lines", "ru-RU", wrapped, true},
        {"language name", "ru-RU", wrapped, true},
    };
    for (const Case& c : cases) {
        FakeRuntime runtime;
        runtime.locale = "de-DE";  // so that the empty tag reaches the profile languages
        // The same name is the key for the failure and the entry in the log, so the last entry can
        // be compared with it below.
        runtime.failing[c.step] = kFail;
        const OcrOutcome outcome = recognize_with_runtime(runtime, light_image(), c.tag);
        EXPECT_EQ(failure_of(outcome), c.text) << c.step;
        ASSERT_FALSE(runtime.log.empty());
        EXPECT_EQ(runtime.log.back(), c.leaves ? "leave" : c.step) << c.step;
        // The last entry alone would not reveal an earlier leave, so they are counted too.
        EXPECT_EQ(std::count(runtime.log.begin(), runtime.log.end(), "leave"), c.leaves ? 1 : 0) << c.step;
    }
}

TEST(OcrEngine, EngineMissingWithoutAnErrorIsReportedForItsLanguage) {
    FakeRuntime runtime;
    // The step reports success without an engine, so there is no system error to show and the
    // message names the language instead.
    runtime.engine_for_language = false;
    EXPECT_EQ(failure_of(recognize_with_runtime(runtime, light_image(), "en-US")),
              "Распознавание Windows не создало распознаватель для языка en-US");
    EXPECT_EQ(runtime.log.back(), "leave");
}

TEST(OcrEngine, AnUnreadableLineFailsTheCallWhereverItIs) {
    // At 0 nothing has been read yet; at 1 the first line has been, and it is dropped with the
    // rest of the call.
    for (size_t at : {0u, 1u}) {
        FakeRuntime runtime;
        runtime.line_text_fails_at = at;
        EXPECT_EQ(failure_of(recognize_with_runtime(runtime, light_image(), "ru-RU")),
                  "Распознавание Windows недоступно: " + hresult_text(kFail))
            << at;
    }
}

TEST(OcrEngine, ClassNotRegisteredReadsAsTheLanguageMessage) {
    // As under a system without the recognizer: nothing can be made.
    FakeRuntime runtime;
    // With no supported language the explicit tag fails at the language check, so the profile
    // engine's error is not reached in the first call.
    runtime.supported.clear();
    runtime.failing["profile engine"] = kNotRegistered;
    EXPECT_EQ(failure_of(recognize_with_runtime(runtime, light_image(), "ru-RU")),
              "Язык ru-RU недоступен для OCR. Установите для него распознавание текста в языковых параметрах Windows.");
    // Without a tag the profile engine is reached, and its error turns into the language message.
    // The runtime can be used again because neither call gets as far as the lines.
    EXPECT_EQ(failure_of(recognize_with_runtime(runtime, light_image(), "")), kNoRecognitionLanguageText);
}

TEST(OcrEngine, HandsOverTheScaledImageInBlueGreenRedOrder) {
    FakeRuntime runtime;
    // Doubling would make the image 4 wide, over this limit.
    runtime.limit = 2;  // a 2 × 1 image keeps its size
    RgbaBitmap image(2, 1);
    image.set(0, 0, {200, 210, 220, 40});
    image.set(1, 0, {230, 240, 250, 80});
    ASSERT_TRUE(std::holds_alternative<OcrText>(recognize_with_runtime(runtime, image, "ru-RU")));
    EXPECT_EQ(runtime.handed_width, 2);
    EXPECT_EQ(runtime.handed_height, 1);
    // Red and blue change places and alpha stays: 200, 210, 220, 40 becomes 220, 210, 200, 40.
    EXPECT_EQ(runtime.handed_bytes, (std::vector<uint8_t>{220, 210, 200, 40, 250, 240, 230, 80}));

    // Light text on black: inverted to dark on white (opaque greys), doubled.
    FakeRuntime doubling;
    RgbaBitmap dark(39, 1, {0, 0, 0, 255});  // samples 0, 13 and 26
    // Puts the white pixel on the middle sample, so two of the three samples are black and the
    // image still counts as dark.
    dark.set(13, 0, {255, 255, 255, 255});
    ASSERT_TRUE(std::holds_alternative<OcrText>(recognize_with_runtime(doubling, dark, "ru-RU")));
    EXPECT_EQ(doubling.handed_width, 78);
    EXPECT_EQ(doubling.handed_height, 2);
    // Twice 39 by twice 1 pixels at 4 bytes makes 624. Asserted first because the next check reads
    // the first four bytes.
    ASSERT_EQ(doubling.handed_bytes.size(), 78u * 2 * 4);
    // The black corner has become white after the inversion.
    EXPECT_EQ(std::vector<uint8_t>(doubling.handed_bytes.begin(), doubling.handed_bytes.begin() + 4),
              (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(OcrEngine, AnImageWithoutPixelsIsHandedOverAsItIs) {
    FakeRuntime runtime;
    const OcrOutcome outcome = recognize_with_runtime(runtime, RgbaBitmap(), "ru-RU");
    EXPECT_TRUE(std::holds_alternative<OcrText>(outcome)) << failure_of(outcome);
    // A width of 0 and not -1 proves that the hand-over really took place.
    EXPECT_EQ(runtime.handed_width, 0);
    EXPECT_EQ(runtime.handed_height, 0);
    EXPECT_TRUE(runtime.handed_bytes.empty());
}

}  // namespace
}  // namespace zelmot
