// Fixed choices of the windows' combo boxes: the stored value and how the list names it.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace zelmot {

struct ChoiceName {
    std::string_view value;
    std::string_view shown;
};

// The text-recognition languages, in the lists' order; the empty tag is the Windows language.
inline constexpr std::array<ChoiceName, 3> kOcrLanguageChoices = {{
    {"", "Язык Windows"},
    {"ru-RU", "Русский"},
    {"en-US", "Английский"},
}};

// The name of a listed value, else the value itself.
constexpr std::string_view choice_shown_as(std::span<const ChoiceName> choices, std::string_view value) {
    for (const ChoiceName& c : choices) {
        if (c.value == value) return c.shown;
    }
    return value;
}

}  // namespace zelmot
