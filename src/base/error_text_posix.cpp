// Native stand-in: errno texts in the same form as the Windows build's.
#include <cerrno>
#include <cstring>

#include "base/error_text.h"

namespace zelmot {

std::string os_error_text(uint32_t code) {
    return format_os_error_text(std::string(std::strerror(static_cast<int>(code))), code, 0);
}

std::string last_os_error_text() { return os_error_text(static_cast<uint32_t>(errno)); }

std::string hresult_text(uint32_t code) { return format_hresult_text(std::nullopt, code); }

}  // namespace zelmot
