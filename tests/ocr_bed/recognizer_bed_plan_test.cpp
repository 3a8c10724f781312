/*
 * Checks the plan parsers and the language lookups by handing them text and lists directly, so
 * neither environment variables nor a recognizer are involved. The first suite covers the settings
 * for failing steps, completion and image limit; the second covers tags, names and the choice of
 * recognizer. Most tests walk a table of cases and print the failing input.
 */
#include "ocr_bed/recognizer_bed_plan.h"

#include <gtest/gtest.h>

namespace zelmot::ocr_bed {
namespace {

TEST(OcrBedPlan, ReadsEachStepWithItsFailure) {
    // Mixes a comma, a semicolon, a tab and outer blanks, so each of these separators is tried in
    // one plan.
    auto plan = parse_fail_plan(" Text,RecognizeAsync=0x80070005;TryCreateFromUserProfileLanguages=null\tNextLine ");
    ASSERT_TRUE(plan.has_value()) << plan.error();
    // Walking the whole step table also proves that steps the plan does not name stay without a
    // failure.
    for (const auto& info : kBedSteps) {
        const auto& failure = (*plan)[info.step];
        switch (info.step) {
        case BedStep::Text:
        case BedStep::NextLine:
            // ASSERT rather than EXPECT, because the next line dereferences the optional.
            ASSERT_TRUE(failure) << info.name;
            EXPECT_EQ(failure->hresult, kDefaultFailure) << info.name;
            EXPECT_FALSE(failure->gives_null);
            break;
        case BedStep::RecognizeAsync:
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->hresult, 0x80070005u);
            break;
        case BedStep::TryCreateFromUserProfileLanguages:
            ASSERT_TRUE(failure);
            EXPECT_TRUE(failure->gives_null);
            break;
        default: EXPECT_FALSE(failure) << info.name;
        }
    }
}

// Takes the names from the table the parser uses, so a newly added step is covered without a
// change here.
TEST(OcrBedPlan, EveryStepNameIsAccepted) {
    for (const auto& info : kBedSteps) {
        auto plan = parse_fail_plan(std::string(info.name) + "=0x8007000E");
        ASSERT_TRUE(plan.has_value()) << info.name << ": " << plan.error();
        ASSERT_TRUE((*plan)[info.step]) << info.name;
        EXPECT_EQ((*plan)[info.step]->hresult, 0x8007000Eu);
    }
    // An empty plan is valid and makes nothing fail.
    auto none = parse_fail_plan("");
    ASSERT_TRUE(none.has_value());
    for (const auto& info : kBedSteps) EXPECT_FALSE((*none)[info.step]);
}

TEST(OcrBedPlan, RefusesWhatItCannotDo) {
    // A mistyped plan must not silently run the step normally.
    for (std::string_view text : {"Txt", "text", "Text=", "Text=5", "Text=0x00000001", "Text=0x8000000G",
                                  "Text=0x100000000", "Text=0x", "Lines=null", "=0x80004005"}) {
        // The cases are unknown names (case counts), an empty value, a missing 0x, a success code,
        // a non-hexadecimal digit, more than 32 bits, no digits, null for a step that cannot give
        // it, and no name at all.
        EXPECT_FALSE(parse_fail_plan(text).has_value()) << text;
    }
}

TEST(OcrBedPlan, CompletionModeAndLimit) {
    EXPECT_EQ(parse_completion_mode(""), CompletionMode::Natural);
    EXPECT_EQ(parse_completion_mode("before-handler"), CompletionMode::BeforeHandler);
    EXPECT_EQ(parse_completion_mode("after-handler"), CompletionMode::AfterHandler);
    EXPECT_FALSE(parse_completion_mode("early").has_value());
    EXPECT_EQ(parse_max_dimension(""), kDefaultMaxDimension);
    EXPECT_EQ(parse_max_dimension("64"), 64u);
    // 4294967296 is one more than 32 bits can hold.
    for (std::string_view bad : {"0", "-1", "12px", "4294967296"}) EXPECT_FALSE(parse_max_dimension(bad).has_value()) << bad;
}

TEST(OcrBedLanguage, WellFormedTags) {
    struct Case {
        std::string_view tag;
        bool ok;
    };
    // The near misses sit at the limits: "e" is one letter short, "abcdefghi" is one over eight,
    // and digits are accepted in "419" but not in the first subtag.
    for (const Case& c : {Case{"en-US", true}, Case{"ru-RU", true}, Case{"en", true}, Case{"zh-Hans-CN", true},
                          Case{"es-419", true}, Case{"", false}, Case{"e", false}, Case{"en_US", false},
                          Case{"en-", false}, Case{"-en", false}, Case{"en--US", false}, Case{"1a-US", false},
                          Case{"en-abcdefghi", false}, Case{"русский", false}, Case{"en US", false}}) {
        EXPECT_EQ(is_well_formed_tag(c.tag), c.ok) << c.tag;
    }
    // One malformed tag refuses the whole list, though "en-US" is fine.
    EXPECT_FALSE(parse_tag_list("en-US,en_GB").has_value());
    // The trailing comma adds no empty tag.
    EXPECT_EQ(parse_tag_list(" en-US; ru-RU,"), (std::vector<std::string>{"en-US", "ru-RU"}));
}

TEST(OcrBedLanguage, RecognizerAndNamesFollowTheLanguage) {
    const std::vector<std::string> installed{"en-US", "ru-RU"};
    struct Case {
        std::string_view tag;
        std::optional<std::string> recognizer;
        std::string_view native;
    };
    // The answer is the installed tag, not the one asked for, so "EN-gb" gives "en-US". Ukrainian
    // gets nothing despite its Cyrillic script, because the language decides and not the script.
    for (const Case& c : {Case{"en-US", "en-US", "English"}, Case{"EN-gb", "en-US", "English"}, Case{"en", "en-US", "English"},
                          Case{"ru-RU", "ru-RU", "русский"}, Case{"ru", "ru-RU", "русский"},
                          Case{"de-DE", std::nullopt, "de-DE"}, Case{"uk-UA", std::nullopt, "uk-UA"}}) {
        EXPECT_EQ(installed_recognizer(c.tag, installed), c.recognizer) << c.tag;
        EXPECT_EQ(native_name(c.tag), c.native) << c.tag;
    }
    // Data alone is not enough: the machine must have the recognizer installed.
    EXPECT_EQ(installed_recognizer("ru-RU", {"en-US"}), std::nullopt);
    EXPECT_EQ(engine_language("ru-RU"), "rus+eng");  // Latin words in Russian text
    EXPECT_EQ(engine_language("en-US"), "eng");
    EXPECT_EQ(engine_language("de-DE"), std::nullopt);
}

TEST(OcrBedLanguage, ProfileEngineReadsEveryProfileLanguage) {
    const std::vector<std::string> installed{"en-US", "ru-RU"};
    struct Case {
        std::vector<std::string> profile;
        std::optional<std::string> tag;
        std::string_view data;
    };
    // In the third profile "en-GB" sets the tag "en-US" and adds "eng", "de-DE" is skipped,
    // "en-US" adds nothing new, and "ru" adds only "rus", which gives "eng+rus".
    for (const Case& c : {Case{{"ru-RU", "en-US"}, "ru-RU", "rus+eng"}, Case{{"de-DE", "en-GB"}, "en-US", "eng"},
                          Case{{"en-GB", "de-DE", "en-US", "ru"}, "en-US", "eng+rus"}, Case{{"ru"}, "ru-RU", "rus+eng"}, Case{{"de-DE"}, std::nullopt, ""},
                          Case{{}, std::nullopt, ""}}) {
        auto engine = profile_engine(c.profile, installed);
        // Must stop on a mismatch, as the lines below read both the engine and the expected tag.
        ASSERT_EQ(engine.has_value(), c.tag.has_value());
        if (!engine) continue;
        EXPECT_EQ(engine->tag, *c.tag);
        EXPECT_EQ(engine->engine_languages, c.data);
    }
    // Russian has engine data, but without an installed recognizer for it the profile yields no
    // engine.
    EXPECT_FALSE(profile_engine({"ru-RU"}, {"en-US"}).has_value());
}

}  // namespace
}  // namespace zelmot::ocr_bed
