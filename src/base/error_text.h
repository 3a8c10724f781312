// User-facing texts of operating-system and COM errors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelmot {

// What the user reads when an allocation failed, in place of the library's own text.
inline constexpr const char* kOutOfMemoryText = "недостаточно памяти";

// "<message> (os error N)"; with no system message, "OS Error N (FormatMessageW() returned
// error M) (os error N)". Trailing line breaks and blanks of the message are dropped.
std::string format_os_error_text(const std::optional<std::string>& system_message, uint32_t code,
                                 uint32_t format_failure);

// "<description> (0x8000FFFF)", or the code alone in that form without a description.
std::string format_hresult_text(const std::optional<std::string>& description, uint32_t code);

// The platform's text for an OS error code (Win32 error, or errno natively).
std::string os_error_text(uint32_t code);
// The text of the calling thread's last OS error.
std::string last_os_error_text();
// The platform's text for an HRESULT.
std::string hresult_text(uint32_t code);

}  // namespace zelmot
