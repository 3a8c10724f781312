// The self-test's recognition check: its image, the language it asks for, the case-folded
// search and each failure text.
#include "main/ocr_self_test.h"

#include <gtest/gtest.h>

#include "base/platform.h"

namespace zelmot {
namespace {

// The system font on Windows (the test bed's copy), the same face's file natively.
std::optional<std::string> font_bytes() {
    // The system font wins when present. With neither source the result is nullopt, and the
    // drawing test then fails on the missing-font error.
    if (auto system = read_system_font()) return system;
    auto dejavu = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return dejavu ? std::optional<std::string>(*dejavu) : std::nullopt;
}

TEST(OcrSelfTest, TheRecognisedTextIsSearchedInAnyLetterCase) {
    struct Case {
        std::string text;
        bool passes;
    };
    // A plain substring search with letter case ignored: text may surround the phrase, as in "the
    // SCREEN TESTS", but the gap must be exactly one space, since blanks and line breaks are not
    // normalised.
    const Case cases[] = {
        {"SCREEN TEST", true},
        {"screen test", true},
        {"Screen Test\nmore lines", true},
        {"the SCREEN TESTS", true},
        {"SCREEN  TEST", false},   // two blanks
        {"SCREENTEST", false},     // none
        {"SCREEN\nTEST", false},   // split over lines
        {"SСREEN TEST", false},    // a Cyrillic С is not a letter of the search
        {"", false},
    };
    for (const Case& c : cases) {
        const auto result = check_ocr_test_result(OcrText{c.text, "English"});
        EXPECT_EQ(result.has_value(), c.passes) << c.text;
        // The second condition keeps error() from being read when a row that should fail passes;
        // the expectation above has already reported that row.
        if (!c.passes && !result) {
            EXPECT_EQ(result.error(), "Неожиданный результат OCR: " + c.text) << "as recognised";
        }
    }
}

// Unlike unexpected text, the recognizer's own message gets no prefix.
TEST(OcrSelfTest, ARecognitionErrorIsTheFailureUnchanged) {
    const auto result = check_ocr_test_result(OcrFailed{"Язык en-US недоступен для OCR."});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Язык en-US недоступен для OCR.");
}

TEST(OcrSelfTest, DrawsTheTextOnWhiteAndAsksInEnglish) {
    RgbaBitmap seen;
    std::string language;
    const auto result = run_ocr_self_test(font_bytes(), [&](RgbaBitmap image, std::string_view tag) -> OcrOutcome {
        seen = std::move(image);
        language = std::string(tag);
        return OcrText{"SCREEN TEST", "English"};
    });
    EXPECT_TRUE(result);
    EXPECT_EQ(language, "en-US");
    ASSERT_EQ(seen.width, 600);
    ASSERT_EQ(seen.height, 140);
    // White around the text, black ink inside its box from (30, 25), the text 50 pixels high.
    int32_t ink_left = seen.width, ink_top = seen.height, ink_bottom = -1;
    size_t black = 0, other = 0;
    for (int32_t y = 0; y < seen.height; ++y) {
        for (int32_t x = 0; x < seen.width; ++x) {
            const Rgba8 p = seen.at(x, y);
            EXPECT_EQ(p.a, 255);
            // Only pure white counts as background, so blended edge pixels also widen the ink
            // bounds.
            if (p == Rgba8{255, 255, 255, 255}) continue;
            p == Rgba8{0, 0, 0, 255} ? ++black : ++other;
            ink_left = std::min(ink_left, x);
            ink_top = std::min(ink_top, y);
            ink_bottom = std::max(ink_bottom, y);
        }
    }
    // If nothing was drawn, the bounds keep their starting values and the checks fail: ink_left
    // stays 600, and ink_bottom - ink_top is -1 - 140 = -141.
    EXPECT_GT(black, 1000u);
    EXPECT_EQ(other > 0, true) << "edges blended by coverage";
    EXPECT_GE(ink_left, 30);
    EXPECT_LT(ink_left, 40);
    EXPECT_GE(ink_top, 25);
    EXPECT_LT(ink_bottom, 25 + 50);
    EXPECT_GT(ink_bottom - ink_top, 30) << "capitals about 36 pixels tall";
}

TEST(OcrSelfTest, WithoutTheFontNothingIsRecognised) {
    bool called = false;
    const TextRecognizer recognize = [&](RgbaBitmap, std::string_view) -> OcrOutcome {
        called = true;
        return OcrText{};
    };
    // Absent bytes and bytes that do not parse as a font must end in the same message.
    for (const std::optional<std::string>& bytes : {std::optional<std::string>(), std::optional<std::string>("not a font")}) {
        const auto result = run_ocr_self_test(bytes, recognize);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), "Не найден системный шрифт для проверки OCR");
    }
    // The flag is not reset between the two inputs, so one check covers both.
    EXPECT_FALSE(called);
}

}  // namespace
}  // namespace zelmot
