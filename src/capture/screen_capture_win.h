// Screen geometry and the GDI grab (Windows only).
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>

#include "capture/screen_rect.h"

namespace zelmot {

ScreenRect get_virtual_screen_rect();
// The monitor under the cursor (taskbar included), or the virtual screen.
ScreenRect get_capture_area(bool all_screens);
float get_dpi_scale_at(POINT point);

// One off-screen picture of a rectangle: a screen DC, a memory DC and a 32-bit top-down
// DIB section, released together. Move-only; belongs to the thread that made it.
class CaptureSurface {
public:
    CaptureSurface() = default;
    CaptureSurface(CaptureSurface&& other) noexcept;
    CaptureSurface& operator=(CaptureSurface&& other) noexcept;
    CaptureSurface(const CaptureSurface&) = delete;
    CaptureSurface& operator=(const CaptureSurface&) = delete;
    ~CaptureSurface() { release(); }

    const ScreenRect& rect() const { return rect_; }
    HDC memory_dc() const { return memory_dc_; }
    HDC screen_dc() const { return screen_dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    // Blue, green, red, reserved per pixel; rows top to bottom without gaps.
    uint8_t* pixels() const { return pixels_; }
    size_t byte_size() const { return size_t(rect_.width) * size_t(rect_.height) * 4; }

private:
    friend std::expected<CaptureSurface, std::string> create_capture_surface(const ScreenRect& rect);
    void release();

    ScreenRect rect_;
    HDC screen_dc_ = nullptr;
    HDC memory_dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_object_ = nullptr;
    uint8_t* pixels_ = nullptr;
};

std::expected<CaptureSurface, std::string> create_capture_surface(const ScreenRect& rect);

// Grabs `source` into the whole surface (stretched when the sizes differ), then draws the
// click ring and the cursor. The view is valid until the next grab or the surface's release.
std::expected<std::span<const uint8_t>, std::string> grab_screen_into(CaptureSurface& surface,
                                                                      const ScreenRect& source, bool show_cursor,
                                                                      const ClickHighlight& ring);

}  // namespace zelmot
