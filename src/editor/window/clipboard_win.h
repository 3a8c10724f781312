// The editor's image on the system clipboard: CF_DIB and the registered format "PNG".
#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "base/rgba_bitmap.h"

namespace zelmot {

inline constexpr wchar_t kPngClipboardFormat[] = L"PNG";

// Another program often holds the clipboard for a moment: opening it is retried briefly
// before the error is reported. `owner` becomes the clipboard's owner (it must be a window).
std::expected<void, std::string> put_image_on_clipboard(HWND owner, const RgbaBitmap& image);

}  // namespace zelmot
