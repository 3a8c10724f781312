// UTF-8 everywhere inside; UTF-16 only at the Win32 boundary.
#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zelmot {

bool is_valid_utf8(std::string_view text);

// Invalid sequences become U+FFFD: for display only.
std::wstring utf8_to_utf16_lossy(std::string_view text);
std::string utf16_to_utf8_lossy(std::wstring_view text);
// None when the text holds an unpaired surrogate (or invalid UTF-8): where data is stored.
std::optional<std::string> utf16_to_utf8_strict(std::wstring_view text);
std::optional<std::wstring> utf8_to_utf16_strict(std::string_view text);

// A path as UTF-8, failing with "path contains invalid UTF-8 characters".
std::expected<std::string, std::string> path_to_utf8(const std::filesystem::path& path);
std::string path_to_display(const std::filesystem::path& path);
std::filesystem::path path_from_utf8(std::string_view text);

// Unicode white space removed at both ends of UTF-8 text.
std::string_view trim_unicode_space(std::string_view text);

}  // namespace zelmot
