/*
 * Turns the bed's settings from text into values and answers which recognizer and engine data
 * serve a language. The parsers return either a whole result or a message about the first thing
 * they refuse, and the lists among them are first cut up by split_items. The language questions
 * all go through known(), which looks only at the part of a tag before the first hyphen.
 * profile_engine builds on these lookups to join the data of several languages. No function keeps
 * state between calls; they share only constant tables.
 */
#include "ocr_bed/recognizer_bed_plan.h"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace zelmot::ocr_bed {
namespace {

bool is_separator(char c) { return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// A run of separators counts as one, so " en-US; ru-RU," gives two items and no empty ones. The
// items are views into the text and must not outlive it.
std::vector<std::string_view> split_items(std::string_view text) {
    std::vector<std::string_view> items;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && is_separator(text[i])) ++i;
        size_t start = i;
        while (i < text.size() && !is_separator(text[i])) ++i;
        // After trailing separators the start is already the end of the text, and nothing is
        // added.
        if (i > start) items.push_back(text.substr(start, i - start));
    }
    return items;
}

// Folds ASCII letters only; other bytes must match exactly. The sizes are compared first because
// std::equal would otherwise read past the end of a shorter b.
bool equal_folded(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return fold(x) == fold(y);
           });
}

// Plain ranges do not depend on the locale, and the bytes of UTF-8 letters outside ASCII fail
// them.
bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Without a hyphen, find gives npos and the whole tag is returned.
std::string_view primary_subtag(std::string_view tag) { return tag.substr(0, tag.find('-')); }

struct KnownLanguage {
    std::string_view primary;
    std::string_view engine;
    std::string_view native;
    std::string_view english;
    std::string_view script;
};

// The languages the test bed's engine has data for (Debian's tesseract-ocr-eng and -rus).
// A Cyrillic recognizer reads the Latin words of its texts too ("Zelmot распознаёт текст"),
// which tesseract's Russian data alone turns into look-alike Cyrillic letters.
constexpr std::array kKnownLanguages = {
    KnownLanguage{"en", "eng", "English", "English", "Latn"},
    KnownLanguage{"ru", "rus+eng", "русский", "Russian", "Cyrl"},
};

// The pointer leads into the constant table, so it stays valid. It is null for a language without
// a row.
const KnownLanguage* known(std::string_view tag) {
    for (const auto& lang : kKnownLanguages)
        if (equal_folded(primary_subtag(tag), lang.primary)) return &lang;
    return nullptr;
}

std::expected<uint32_t, std::string> parse_hresult(std::string_view text) {
    std::string_view digits = text;
    // from_chars does not accept a 0x prefix in base 16, so it is taken off first.
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    else return std::unexpected(fmt::format("«{}» is not an HRESULT written as 0x followed by hexadecimal digits", text));
    uint32_t value = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    // The end check catches trailing characters as in 0x8000000G, and the error code catches
    // values over 32 bits such as 0x100000000.
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size())
        return std::unexpected(fmt::format("«{}» is not an HRESULT written as 0x followed by hexadecimal digits", text));
    // The top bit of an HRESULT marks failure. Without it the step would be told to fail with a
    // success code.
    if ((value & 0x80000000u) == 0) return std::unexpected(fmt::format("{} is not a failure code", text));
    return value;
}

}  // namespace

// One bad item refuses the whole plan. When a step is named twice, the later item replaces the
// earlier one.
std::expected<FailPlan, std::string> parse_fail_plan(std::string_view text) {
    FailPlan plan;
    for (std::string_view item : split_items(text)) {
        size_t eq = item.find('=');
        // Without '=' this is the whole item. For "=0x80004005" it is empty and matches no step.
        std::string_view name = item.substr(0, eq);
        const BedStepInfo* info = nullptr;
        for (const auto& s : kBedSteps)
            if (s.name == name) info = &s;
        if (!info) return std::unexpected(fmt::format("no step is called «{}»", name));
        StepFailure failure;
        if (eq != std::string_view::npos) {
            std::string_view value = item.substr(eq + 1);
            if (value == "null") {
                if (!info->may_give_null) return std::unexpected(fmt::format("{} cannot answer null", name));
                failure = StepFailure{0, true};
            } else {
                // "Text=" comes here with an empty value and is refused; only a bare "Text" gets
                // the default failure.
                auto code = parse_hresult(value);
                if (!code) return std::unexpected(code.error());
                failure.hresult = *code;
            }
        }
        plan[info->step] = failure;
    }
    return plan;
}

std::expected<CompletionMode, std::string> parse_completion_mode(std::string_view text) {
    if (text.empty()) return CompletionMode::Natural;
    if (text == "before-handler") return CompletionMode::BeforeHandler;
    if (text == "after-handler") return CompletionMode::AfterHandler;
    return std::unexpected(fmt::format("«{}» is neither before-handler nor after-handler", text));
}

std::expected<uint32_t, std::string> parse_max_dimension(std::string_view text) {
    if (text.empty()) return kDefaultMaxDimension;
    uint32_t value = 0;
    // An unsigned from_chars takes no sign or leading blanks, so "-1" fails, and 4294967296 is out
    // of range.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value == 0)
        return std::unexpected(fmt::format("«{}» is not a positive number of pixels", text));
    return value;
}

bool is_well_formed_tag(std::string_view tag) {
    if (tag.empty()) return false;
    size_t index = 0;
    size_t start = 0;
    // The "<=" lets a trailing hyphen be seen: after "en-" the start is 3, equal to the size, and
    // the empty last subtag is refused. For "en" the start also becomes 3, past the size of 2, and
    // the loop ends.
    while (start <= tag.size()) {
        size_t end = tag.find('-', start);
        if (end == std::string_view::npos) end = tag.size();
        std::string_view sub = tag.substr(start, end - start);
        if (sub.empty() || sub.size() > 8) return false;
        for (char c : sub)
            if (index == 0 ? !is_alpha(c) : !(is_alpha(c) || is_digit(c))) return false;
        if (index == 0 && sub.size() < 2) return false;
        ++index;
        start = end + 1;
    }
    return true;
}

// Keeps order and duplicates, and copies the tags so the result does not depend on the text. An
// empty text gives an empty list, not the default one.
std::expected<std::vector<std::string>, std::string> parse_tag_list(std::string_view text) {
    std::vector<std::string> tags;
    for (std::string_view item : split_items(text)) {
        if (!is_well_formed_tag(item)) return std::unexpected(fmt::format("«{}» is not a language tag", item));
        tags.emplace_back(item);
    }
    return tags;
}

std::optional<std::string_view> engine_language(std::string_view tag) {
    if (const KnownLanguage* lang = known(tag)) return lang->engine;
    return std::nullopt;
}

std::string native_name(std::string_view tag) {
    if (const KnownLanguage* lang = known(tag)) return std::string(lang->native);
    return std::string(tag);
}

std::string display_name(std::string_view tag) {
    if (const KnownLanguage* lang = known(tag)) return std::string(lang->english);
    return std::string(tag);
}

std::string script_of(std::string_view tag) {
    if (const KnownLanguage* lang = known(tag)) return std::string(lang->script);
    return {};
}

std::optional<std::string> installed_recognizer(std::string_view tag, const std::vector<std::string>& installed) {
    // A language without engine data gets no recognizer even when its tag is listed as installed.
    if (!known(tag)) return std::nullopt;
    // Region does not count: "en-GB" is served by an installed "en-US", and the first match in the
    // list wins.
    for (const auto& candidate : installed)
        if (equal_folded(primary_subtag(candidate), primary_subtag(tag))) return candidate;
    return std::nullopt;
}

std::optional<ProfileEngine> profile_engine(const std::vector<std::string>& profile,
                                            const std::vector<std::string>& installed) {
    std::optional<ProfileEngine> engine;
    std::vector<std::string_view> data;
    for (const auto& tag : profile) {
        auto recognizer = installed_recognizer(tag, installed);
        if (!recognizer) continue;
        // Only the first profile language with a recognizer sets the tag; later ones just add
        // data.
        if (!engine) engine = ProfileEngine{*recognizer, {}};
        // This has a value here, since installed_recognizer answers only for languages in the
        // table.
        std::string_view names = *engine_language(tag);
        while (!names.empty()) {
            std::string_view name = names.substr(0, names.find('+'));
            // Removes the name and its '+'. The last name has no '+', so min keeps the removal
            // within the view: "rus+eng" loses 4 characters, then "eng" loses 3.
            names.remove_prefix(std::min(names.size(), name.size() + 1));
            // Each data set is listed once, in order of first use: "en-GB" then "ru" gives
            // "eng+rus", because the "eng" of "rus+eng" is already there.
            if (std::find(data.begin(), data.end(), name) == data.end()) data.push_back(name);
        }
    }
    if (engine) engine->engine_languages = fmt::format("{}", fmt::join(data, "+"));
    return engine;
}

}  // namespace zelmot::ocr_bed
