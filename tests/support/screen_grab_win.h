// The screen's pixels as another program sees them: a plain GDI copy of a rectangle, and
// the picture format the tests' windows paint in.
#pragma once

#include <windows.h>

#include "base/rgba_bitmap.h"

namespace zelmot::test {

// A 32-bit picture of w × h pixels, top row first, bytes blue, green, red, unused.
inline BITMAPINFO top_down_bgrx_info(int w, int h) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
}

// The screen's pixels in the rectangle (screen coordinates), opaque.
inline RgbaBitmap grab_screen(const RECT& r) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    RgbaBitmap out(w, h);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const BITMAPINFO info = top_down_bgrx_info(w, h);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* bgra = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < out.pixels.size(); i += 4) {
        out.pixels[i] = bgra[i + 2], out.pixels[i + 1] = bgra[i + 1], out.pixels[i + 2] = bgra[i], out.pixels[i + 3] = 255;
    }
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out;
}

}  // namespace zelmot::test
