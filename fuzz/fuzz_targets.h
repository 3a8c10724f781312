// The bodies of the fuzz targets: each takes one input, runs it through a reader of outside
// input (or the drawing of what such input can hold) and aborts when a property that must
// hold is broken. The libFuzzer entry points and the regression test both call them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace zelmot::fuzz {

// Image files as they are opened: the first byte picks the format the name's extension
// would give (PNG, JPEG, BMP or ICO), the rest is the file.
void image_decode(std::span<const uint8_t> input);
// The settings file's text.
void settings_file(std::span<const uint8_t> input);
// The product page of the update check, and version texts.
void update_page(std::span<const uint8_t> input);
// A scene of annotations decoded from the bytes, drawn into a document.
void annotation_scene(std::span<const uint8_t> input);

struct Target {
    std::string_view name;  // also the folder of its seeds and regression inputs
    void (*run)(std::span<const uint8_t>);
};
inline constexpr Target kTargets[] = {
    {"image_decode", image_decode},
    {"settings_file", settings_file},
    {"update_page", update_page},
    {"annotation_scene", annotation_scene},
};

}  // namespace zelmot::fuzz
