/*
 * Asks Windows for the text of a Win32 error code or HRESULT and passes it, or its absence, to the
 * shared formatters.
 */
#include <windows.h>

#include "base/error_text.h"
#include "base/text_encoding.h"
#include "base/unique_handles_win.h"

namespace zelmot {

namespace {
// The system's message for a code, or the error of FormatMessageW itself.
std::optional<std::string> system_message(uint32_t code, DWORD& failure) {
    UniqueLocal<wchar_t*> buffer;
    // With ALLOCATE_BUFFER the pointer argument receives the address of a system allocation, hence
    // the cast. IGNORE_INSERTS is needed because no arguments are passed for placeholders such as
    // %1.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
    if (length == 0 || !buffer) {
        // Read at once, since a later API call may overwrite it.
        failure = GetLastError();
        return std::nullopt;
    }
    return utf16_to_utf8_lossy(std::wstring_view(buffer.get(), length));
}
}  // namespace

std::string os_error_text(uint32_t code) {
    DWORD failure = 0;
    auto message = system_message(code, failure);
    return format_os_error_text(message, code, failure);
}

std::string last_os_error_text() { return os_error_text(GetLastError()); }

std::string hresult_text(uint32_t code) {
    DWORD failure = 0;
    auto message = system_message(code, failure);
    return format_hresult_text(message, code);
}

}  // namespace zelmot
