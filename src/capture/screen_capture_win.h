// Screen geometry and the GDI grab (Windows only).
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>

#include "base/unique_handles_win.h"
#include "capture/screen_grab.h"

namespace zelmot {

ScreenRect get_virtual_screen_rect();
// The monitor under the cursor (taskbar included), or the virtual screen.
ScreenRect get_capture_area(bool all_screens);
float get_dpi_scale_at(POINT point);

// One off-screen picture of a rectangle: a screen DC, a memory DC and a 32-bit top-down
// DIB section selected into it, released together. Move-only; belongs to the thread that
// made it.
class CaptureSurface {
public:
    CaptureSurface() = default;
    CaptureSurface(CaptureSurface&& other) noexcept { *this = std::move(other); }
    CaptureSurface& operator=(CaptureSurface&& other) noexcept;

    const ScreenRect& rect() const { return rect_; }
    HDC memory_dc() const { return memory_dc_.get(); }
    HDC screen_dc() const { return screen_dc_.get(); }
    HBITMAP bitmap() const { return bitmap_.get(); }
    // Blue, green, red, reserved per pixel; rows top to bottom without gaps.
    uint8_t* pixels() const { return pixels_; }
    size_t byte_size() const { return size_t(rect_.width()) * size_t(rect_.height()) * 4; }

private:
    friend std::expected<CaptureSurface, std::string> create_capture_surface(const ScreenRect& rect);

    // Released in reverse: the bitmap is taken out of the memory DC before either goes.
    ScreenRect rect_;
    WindowDc screen_dc_;
    UniqueMemoryDc memory_dc_;
    UniqueBitmap bitmap_;
    SelectedObject selected_;
    uint8_t* pixels_ = nullptr;  // the bitmap's bits
};

std::expected<CaptureSurface, std::string> create_capture_surface(const ScreenRect& rect);

// Grabs `source` into the whole surface (stretched when the sizes differ), then draws the
// click ring and the cursor. The view is valid until the next grab or the surface's release.
std::expected<std::span<const uint8_t>, std::string> grab_screen_into(CaptureSurface& surface,
                                                                      const ScreenRect& source, bool show_cursor,
                                                                      const ClickHighlight& ring);

}  // namespace zelmot
