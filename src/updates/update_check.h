// Reading the product page: the embedded JSON-LD description of the program, its version
// compared with ours, and the installer it names.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/text_encoding.h"  // trim_unicode_space, which the page reading uses
#include "updates/update_outcomes.h"

namespace zelmot {

inline constexpr std::string_view kProgramVersion = "26.12.10.133";
inline constexpr std::string_view kProductPagePath = "/apps/zelmot";
inline constexpr std::string_view kProductPageMediaType = "text/html";
inline constexpr uint64_t kProductPageMaxBytes = 1'048'576;
inline constexpr uint64_t kProductPageMaxSeconds = 12;

inline constexpr std::string_view kNoSiteVersionText = "На сайте не указан номер версии Zelmot";
inline constexpr std::string_view kBadInstalledVersionText = "Некорректный номер установленной версии";

using Version = std::array<uint16_t, 4>;

// Four dot-separated 16-bit numbers, blanks around and leading "v"s allowed.
std::optional<Version> parse_version(std::string_view text);

// None for valid UTF-8, else the text of the standard check ("invalid utf-8 sequence of 1
// bytes from index 5", "incomplete utf-8 byte sequence from index 7").
std::optional<std::string> utf8_error_text(std::string_view bytes);

// The installer a "downloadUrl" names, none for any other shape or host.
std::optional<UpdateInstaller> installer_from_download_url(std::string_view url, std::string_view site_host);

// The newer version the page announces, none when we are up to date, or the error text.
std::expected<std::optional<UpdateInfo>, std::string> read_update_page(std::string_view page,
                                                                      std::string_view installed_version,
                                                                      std::string_view site_host);

}  // namespace zelmot
