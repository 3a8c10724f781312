// The maker's site: one HTTPS host that serves the product page and the installers.
#pragma once

#include <cstdint>
#include <string_view>

namespace zelmot {

inline constexpr std::string_view kUpdateSiteHost = "bramlex.ru";
inline constexpr uint16_t kUpdateSitePort = 443;

}  // namespace zelmot
