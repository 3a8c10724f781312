/*
 * Converts between UTF-8 and wide strings, carries paths to and from UTF-8, and trims Unicode
 * white space. Each conversion decodes one code point at a time and re-encodes it. Strict variants
 * give up at the first invalid sequence, while lossy ones put U+FFFD in its place and go on. The
 * decoders always advance the index, even on bad input, which is what ends the loops. The trimming
 * code uses a lighter decoder that relies on valid UTF-8.
 */
#include "base/text_encoding.h"

#include <cstdint>
#include <utility>

namespace zelmot {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point at `i`, advancing it; returns none for an invalid sequence
// (after skipping one byte).
std::optional<char32_t> decode_utf8(std::string_view s, size_t& i) {
    // `i` must be below the size of `s`, as the first byte is read unchecked.
    auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    // The smallest code point that needs this many bytes. It exposes overlong forms: C0 80 decodes
    // to 0, below 0x80, and is refused.
    char32_t min = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        // A stray continuation byte or a lead byte of F8 and above cannot start a sequence.
        ++i;
        return std::nullopt;
    }
    // Cut off at the end of the text. Skipping one byte means a lone E2 82 gives two invalid
    // results, one for each byte.
    if (i + len > s.size()) {
        ++i;
        return std::nullopt;
    }
    for (int k = 1; k < len; ++k) {
        auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return std::nullopt;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Surrogates are not characters and 0x10FFFF is the last code point, so a well-formed bit
    // pattern can still be invalid.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++i;
        return std::nullopt;
    }
    i += len;
    return cp;
}

// Expects a valid code point, which the decoders and kReplacement guarantee; nothing is checked
// here.
void append_utf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_utf16(std::wstring& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<wchar_t>(cp);
    } else {
        // The 20 bits left after the subtraction are split in two halves. U+1F600 leaves 0xF600,
        // giving D83D and DE00.
        cp -= 0x10000;
        out += static_cast<wchar_t>(0xD800 + (cp >> 10));
        out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
    }
}

// wchar_t is UTF-16 on Windows and UTF-32 natively; both are handled.
std::optional<char32_t> decode_wide(std::wstring_view s, size_t& i) {
    auto u = static_cast<uint32_t>(s[i]);
    ++i;
    if (u >= 0xD800 && u <= 0xDBFF) {
        if (i < s.size()) {
            auto v = static_cast<uint32_t>(s[i]);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                ++i;
                return 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00);
            }
        }
        // Only the high surrogate has been consumed, so the unit after it is decoded on its own:
        // D83D 0041 yields one invalid result and then "A".
        return std::nullopt;
    }
    if (u >= 0xDC00 && u <= 0xDFFF) return std::nullopt;
    // Reachable only where wchar_t has 32 bits.
    if (u > 0x10FFFF) return std::nullopt;
    return static_cast<char32_t>(u);
}

template <bool Strict>
std::optional<std::wstring> to_wide(std::string_view text) {
    std::wstring out;
    // Enough for the whole result: no UTF-8 sequence gives more wide units than it has bytes, and
    // an invalid byte gives one.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto cp = decode_utf8(text, i);
        if (!cp) {
            if (Strict) return std::nullopt;
            cp = kReplacement;
        }
        if constexpr (sizeof(wchar_t) == 2) {
            append_utf16(out, *cp);
        } else {
            out += static_cast<wchar_t>(*cp);
        }
    }
    return out;
}

template <bool Strict>
std::optional<std::string> from_wide(std::wstring_view text) {
    std::string out;
    // Only a starting size, since one wide unit can become up to three bytes, or four where
    // wchar_t has 32 bits.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        auto cp = decode_wide(text, i);
        if (!cp) {
            if (Strict) return std::nullopt;
            cp = kReplacement;
        }
        append_utf8(out, *cp);
    }
    return out;
}
}  // namespace

bool is_valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        if (!decode_utf8(text, i)) return false;
    }
    return true;
}

// The lossy form never returns none, so the result can be dereferenced unchecked.
std::wstring utf8_to_utf16_lossy(std::string_view text) { return *to_wide<false>(text); }
std::string utf16_to_utf8_lossy(std::wstring_view text) { return *from_wide<false>(text); }
std::optional<std::string> utf16_to_utf8_strict(std::wstring_view text) { return from_wide<true>(text); }
std::optional<std::wstring> utf8_to_utf16_strict(std::string_view text) { return to_wide<true>(text); }

std::expected<std::string, std::string> path_to_utf8(const std::filesystem::path& path) {
#ifdef _WIN32
    auto text = utf16_to_utf8_strict(path.native());
#else
    // Paths here are plain bytes with no set encoding, so they are checked, not converted.
    std::optional<std::string> text = path.native();
    if (!is_valid_utf8(*text)) text.reset();
#endif
    if (!text) return std::unexpected(std::string("path contains invalid UTF-8 characters"));
    return *text;
}

std::string path_to_display(const std::filesystem::path& path) {
#ifdef _WIN32
    return utf16_to_utf8_lossy(path.native());
#else
    // The bytes are passed on as they are, even when they are not valid UTF-8.
    return path.native();
#endif
}

std::filesystem::path path_from_utf8(std::string_view text) {
#ifdef _WIN32
    // Invalid bytes become U+FFFD, so such text names a different path without any error.
    return std::filesystem::path(utf8_to_utf16_lossy(text));
#else
    return std::filesystem::path(std::string(text));
#endif
}

namespace {

// The range ends at 0x200A, so the zero-width space U+200B is not trimmed.
bool is_unicode_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The code point that starts at `at` (the text is valid UTF-8) and its length.
std::pair<char32_t, size_t> decode_at(std::string_view s, size_t at) {
    const unsigned char b = s[at];
    if (b < 0x80) return {b, 1};
    // Lead bytes are told apart by size alone, which works only because the text is valid and `at`
    // is the start of a character.
    const size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (at + len > s.size()) return {0xFFFD, 1};
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4.
    char32_t c = b & (0x7F >> len);
    for (size_t i = 1; i < len; ++i) c = c << 6 | (static_cast<unsigned char>(s[at + i]) & 0x3F);
    return {c, len};
}

}  // namespace

// Returns a view into the caller's text, which must outlive it. Text made only of spaces gives an
// empty view.
std::string_view trim_unicode_space(std::string_view text) {
    while (!text.empty()) {
        const auto [c, len] = decode_at(text, 0);
        if (!is_unicode_space(c)) break;
        text.remove_prefix(len);
    }
    while (!text.empty()) {
        // Steps back from the last byte to the start of its character. For "a" followed by U+3000
        // (61 E3 80 80) it goes from 3 to 1, and the three bytes are removed together.
        size_t start = text.size() - 1;
        while (start > 0 && is_continuation(text[start])) --start;
        const auto [c, len] = decode_at(text, start);
        // The decoded character must end exactly at the end of the text, or removing `len` bytes
        // would cut in the wrong place.
        if (start + len != text.size() || !is_unicode_space(c)) break;
        text.remove_suffix(len);
    }
    return text;
}

}  // namespace zelmot
