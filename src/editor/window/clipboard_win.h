// The editor's image on the system clipboard: CF_DIB and the registered format "PNG".
#pragma once

#include <windows.h>

#include <expected>
#include <string>

#include "base/rgba_bitmap.h"

namespace zelmot {

inline constexpr wchar_t kPngClipboardFormat[] = L"PNG";

// The system's call that gives the open clipboard one format; tests stand in for it.
using ClipboardSetter = HANDLE(WINAPI*)(UINT format, HANDLE data);

// Another program often holds the clipboard for a moment: opening it is retried briefly
// before the error is reported. `owner` becomes the clipboard's owner (it must be a window).
// Done once the bitmap is there: it is what other programs paste, and a refused "PNG" then
// leaves the bitmap alone on the clipboard. An error means the image is not there.
std::expected<void, std::string> put_image_on_clipboard(HWND owner, const RgbaBitmap& image,
                                                        ClipboardSetter set_data = SetClipboardData);

}  // namespace zelmot
