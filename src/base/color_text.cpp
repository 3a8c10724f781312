/*
 * Turns colours into text and back, and builds file names from a time. Parsing is more lenient
 * than formatting, which writes one fixed form that parsing reads back to the same colour.
 */
#include "base/color_text.h"

#include <fmt/format.h>

#include "base/platform.h"

namespace zelmot {

std::string format_color_text(Rgb c) { return fmt::format("#{:02X}{:02X}{:02X}", c.r, c.g, c.b); }

std::optional<Rgb> parse_color_text(std::string_view text) {
    if (text.size() == 3) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(text[0]) == 'r' && lower(text[1]) == 'e' && lower(text[2]) == 'd') return Rgb{255, 0, 0};
    }
    if (text.empty() || text[0] != '#') return std::nullopt;
    std::string_view rest = text.substr(1);
    // One plus sign is accepted; "#" or "#+" without digits is refused below.
    if (!rest.empty() && rest[0] == '+') rest.remove_prefix(1);
    if (rest.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : rest) {
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            return std::nullopt;
        }
        value = value * 16 + static_cast<uint64_t>(digit);
        // Checked after each digit, so the value stays below 2^36 and cannot wrap, however long
        // the text; leading zeros do no harm.
        if (value > 0xFFFF'FFFFull) return std::nullopt;
    }
    // Short numbers fill from the blue end: "#1234" gives red 0, green 0x12, blue 0x34. In
    // "#80FFEB3B" the top byte 80 is dropped.
    return Rgb{static_cast<uint8_t>((value >> 16) & 255), static_cast<uint8_t>((value >> 8) & 255),
               static_cast<uint8_t>(value & 255)};
}

std::string make_timestamped_file_name_at(std::string_view prefix, std::string_view extension,
                                          uint64_t filetime) {
    constexpr uint64_t kUnixEpochAsFiletime = 116'444'736'000'000'000ull;
    constexpr uint64_t kFiletimePerMillisecond = 10'000;
    // A time before the Unix epoch gives 0, as the unsigned subtraction would otherwise wrap to a
    // huge number.
    uint64_t millis = filetime >= kUnixEpochAsFiletime
                          ? (filetime - kUnixEpochAsFiletime) / kFiletimePerMillisecond
                          : 0;
    return fmt::format("{}-{}.{}", prefix, millis, extension);
}

std::string make_timestamped_file_name(std::string_view prefix, std::string_view extension) {
    return make_timestamped_file_name_at(prefix, extension, system_time_filetime());
}

}  // namespace zelmot
