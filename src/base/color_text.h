// Colour texts of the settings and the colour fields, and time-stamped file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmot {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Rgb&) const = default;
};

// "red" in any letter case, or "#" and a hexadecimal number below 2^32 (optional "+"),
// whose lowest 24 bits are red, green, blue. None otherwise: the caller keeps its default.
std::optional<Rgb> parse_color_text(std::string_view text);
// "#" and red, green, blue as two upper-case hexadecimal digits each ("#FFEB3B").
std::string format_color_text(Rgb color);

// "<prefix>-<Unix milliseconds>.<extension>" at the given FILETIME (100 ns since 1601).
std::string make_timestamped_file_name_at(std::string_view prefix, std::string_view extension,
                                          uint64_t filetime);
// The same at the current system time.
std::string make_timestamped_file_name(std::string_view prefix, std::string_view extension);

}  // namespace zelmot
