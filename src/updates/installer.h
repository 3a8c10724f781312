// The platform-free rules of the installer download and hand-over: what a body must be,
// how the temporary file is named, which scope an installed copy has and the switches the
// installer gets.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "updates/update_outcomes.h"

namespace zelmot {

inline constexpr std::string_view kInstallerMediaType = "application/octet-stream";
inline constexpr uint64_t kInstallerMaxBytes = 99'000'000;
inline constexpr uint64_t kInstallerMaxSeconds = 90;

inline constexpr std::string_view kNoInstallerText = "На сайте отсутствует установщик для этой версии";
inline constexpr std::string_view kInstallerDigestMismatchText = "Контрольная сумма установщика не совпадает";

inline constexpr std::string_view kAllUsersScope = "/ALLUSERS";
inline constexpr std::string_view kCurrentUserScope = "/CURRENTUSER";

// A Windows executable ("MZ") whose digest is the announced one. `digest` gives 64
// lower-case hexadecimal digits of the body's SHA-256.
std::expected<void, std::string> verify_installer_body(
    std::string_view body, std::string_view expected_sha256,
    const std::function<std::expected<std::string, std::string>(std::string_view)>& digest);

// "Zelmot_update-", six characters of A-Z, a-z, 0-9 picked by `random` (any values), ".exe".
std::string installer_file_name(const std::function<uint32_t()>& random);

// "/ALLUSERS" when only the machine's entry names our folder, "/CURRENTUSER" when only the
// user's does, none otherwise.
std::optional<std::string_view> install_scope(bool machine_matches, bool user_matches);

// The silent switches for an installed copy in `scope`, pointed at `program_folder`
// (UTF-8). None when the folder cannot be passed as one quoted argument.
std::optional<std::string> silent_installer_parameters(std::string_view scope, std::string_view program_folder);

// Two canonical Windows paths name the same folder: equal prefixes (drive or share) and
// equal names, whatever the separators, trailing separators and "." components.
bool same_windows_folder(std::string_view a, std::string_view b);

// "<error> at path \"C:\\\\Temp\\\\x.exe\"": the path quoted with its backslashes doubled.
std::string file_error_text(std::string_view error, std::string_view path);

// The reading caps of a response body: whether one more chunk may be taken.
bool body_within_limits(uint64_t body_bytes, uint64_t chunk_bytes, uint64_t max_bytes, uint64_t elapsed_ms,
                        uint64_t max_seconds);

inline constexpr std::string_view kBodyLimitText = "Ответ сайта слишком большой или медленный";

// "Сайт вернул HTTP 302".
std::string format_http_status_error(uint32_t status);

}  // namespace zelmot
