// What the test bed's recognizer stand-in is told to do, read from the environment of the
// process it runs in: which steps fail and how, which recognition languages the machine has
// installed and which languages the user's profile lists. Platform-free so the parsing is
// tested natively; the component reads the variables afresh on every call, so a test can
// change them between calls.
//   ZELMOT_OCR_BED=off                  every class is "not registered", as on plain Wine
//   ZELMOT_OCR_BED_FAIL=STEP[=VALUE],…  VALUE is an HRESULT (0x8…, default 0x80004005) or,
//                                       for the two engine constructors, "null" (no engine)
//   ZELMOT_OCR_BED_LANGUAGES=TAG,…      installed recognizers (default "en-US,ru-RU")
//   ZELMOT_OCR_BED_PROFILE=TAG,…        the user's profile languages (default "ru-RU,en-US")
//   ZELMOT_OCR_BED_MAX_DIMENSION=N      MaxImageDimension (default 10000)
//   ZELMOT_OCR_BED_COMPLETE=MODE        "before-handler": RecognizeAsync returns completed;
//                                       "after-handler": completion waits for the handler;
//                                       unset: whenever the engine is done
//   ZELMOT_OCR_BED_HOLD=PATH            the recognition waits until the file PATH exists
//                                       (at most two minutes), so a test can act meanwhile
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelmot::ocr_bed {

// The steps a test can make fail, named after the call that fails.
enum class BedStep : uint8_t {
    Language,                           // the Language factory's CreateLanguage
    NativeName,                         // a Language's NativeName
    IsLanguageSupported,
    TryCreateFromLanguage,
    TryCreateFromUserProfileLanguages,
    MaxImageDimension,
    DataWriter,                         // activating a DataWriter
    WriteBytes,
    DetachBuffer,
    CreateCopyWithAlphaFromBuffer,
    RecognizeAsync,                     // the call itself
    Recognition,                        // the operation completes with an error
    Lines,
    Text,                               // a line's Text
    NextLine,                           // reading any line after the first
    RecognizerLanguage,
};

struct BedStepInfo {
    BedStep step;
    std::string_view name;
    bool may_give_null;  // "null" answers success without an object
};

inline constexpr std::array kBedSteps = {
    BedStepInfo{BedStep::Language, "Language", false},
    BedStepInfo{BedStep::NativeName, "NativeName", false},
    BedStepInfo{BedStep::IsLanguageSupported, "IsLanguageSupported", false},
    BedStepInfo{BedStep::TryCreateFromLanguage, "TryCreateFromLanguage", true},
    BedStepInfo{BedStep::TryCreateFromUserProfileLanguages, "TryCreateFromUserProfileLanguages", true},
    BedStepInfo{BedStep::MaxImageDimension, "MaxImageDimension", false},
    BedStepInfo{BedStep::DataWriter, "DataWriter", false},
    BedStepInfo{BedStep::WriteBytes, "WriteBytes", false},
    BedStepInfo{BedStep::DetachBuffer, "DetachBuffer", false},
    BedStepInfo{BedStep::CreateCopyWithAlphaFromBuffer, "CreateCopyWithAlphaFromBuffer", false},
    BedStepInfo{BedStep::RecognizeAsync, "RecognizeAsync", false},
    BedStepInfo{BedStep::Recognition, "Recognition", false},
    BedStepInfo{BedStep::Lines, "Lines", false},
    BedStepInfo{BedStep::Text, "Text", false},
    BedStepInfo{BedStep::NextLine, "NextLine", false},
    BedStepInfo{BedStep::RecognizerLanguage, "RecognizerLanguage", false},
};

inline constexpr uint32_t kDefaultFailure = 0x80004005;  // E_FAIL
inline constexpr uint32_t kDefaultMaxDimension = 10000;
inline constexpr std::string_view kDefaultLanguages = "en-US,ru-RU";
inline constexpr std::string_view kDefaultProfile = "ru-RU,en-US";

struct StepFailure {
    uint32_t hresult = kDefaultFailure;  // 0 with gives_null
    bool gives_null = false;
};

class FailPlan {
public:
    const std::optional<StepFailure>& operator[](BedStep step) const { return steps_[static_cast<size_t>(step)]; }
    std::optional<StepFailure>& operator[](BedStep step) { return steps_[static_cast<size_t>(step)]; }

private:
    std::array<std::optional<StepFailure>, kBedSteps.size()> steps_{};
};

// "Text,RecognizeAsync=0x80070005,TryCreateFromLanguage=null"; blanks and ';' also separate.
std::expected<FailPlan, std::string> parse_fail_plan(std::string_view text);

enum class CompletionMode { Natural, BeforeHandler, AfterHandler };
std::expected<CompletionMode, std::string> parse_completion_mode(std::string_view text);

std::expected<uint32_t, std::string> parse_max_dimension(std::string_view text);

// A language tag as the Language class accepts it: subtags of 1 to 8 letters or digits
// joined by '-', the first of 2 to 8 letters.
bool is_well_formed_tag(std::string_view tag);

// "en-US,ru-RU" (blanks and ';' also separate); every tag well-formed.
std::expected<std::vector<std::string>, std::string> parse_tag_list(std::string_view text);

// The engine's data for a tag's language ("eng", "rus+eng"), none for a language without data.
std::optional<std::string_view> engine_language(std::string_view tag);

// The language's name in that language: "English", "русский"; the tag for any other.
std::string native_name(std::string_view tag);
// Its name in English, for DisplayName, and its script ("Latn", "Cyrl"; empty when unknown).
std::string display_name(std::string_view tag);
std::string script_of(std::string_view tag);

// The installed recognizer that reads the tag's language, if one does.
std::optional<std::string> installed_recognizer(std::string_view tag, const std::vector<std::string>& installed);

struct ProfileEngine {
    std::string tag;               // the first profile language with a recognizer
    std::string engine_languages;  // every such profile language's data, "rus+eng"
};
std::optional<ProfileEngine> profile_engine(const std::vector<std::string>& profile,
                                            const std::vector<std::string>& installed);

}  // namespace zelmot::ocr_bed
