/*
 * Builds the error texts from parts already fetched, with no system calls of its own, so the
 * platform files share one wording. System messages often end in a line break, which is trimmed
 * before the code is appended.
 */
#include "base/error_text.h"

#include <fmt/format.h>

namespace zelmot {

namespace {
std::string trim_trailing(std::string text) {
    while (!text.empty()) {
        char c = text.back();
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
            text.pop_back();
        } else {
            break;
        }
    }
    return text;
}
}  // namespace

std::string format_os_error_text(const std::optional<std::string>& system_message, uint32_t code,
                                 uint32_t format_failure) {
    if (system_message) return fmt::format("{} (os error {})", trim_trailing(*system_message), code);
    return fmt::format("OS Error {} (FormatMessageW() returned error {}) (os error {})", code,
                       format_failure, code);
}

std::string format_hresult_text(const std::optional<std::string>& description, uint32_t code) {
    if (description) {
        std::string text = trim_trailing(*description);
        // A description of nothing but blanks counts as none, so the text never starts with an
        // empty message before the bracket.
        if (!text.empty()) return fmt::format("{} (0x{:08X})", text, code);
    }
    return fmt::format("0x{:08X}", code);
}

}  // namespace zelmot
