/*
 * Copies a screen area into memory that the CPU can read directly. A caller picks an area in
 * virtual-desktop pixels, creates a CaptureSurface of the wanted size and can then grab into it
 * repeatedly. Each grab overwrites the same bitmap, draws the click ring and the cursor over the
 * copy when asked, and returns a view of the pixels. The surface's handles depend on one another,
 * so the order in which they are released matters.
 */
#include "capture/screen_capture_win.h"

#include <shellscalingapi.h>

#include <utility>

#include "base/geometry_win.h"

namespace zelmot {

namespace {
constexpr DWORD kCaptureRop = SRCCOPY | CAPTUREBLT;  // 0x40CC0020: layered windows included
}

ScreenRect get_virtual_screen_rect() {
    // The origin is negative when a monitor lies left of or above the primary one.
    return {GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
            GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

ScreenRect get_capture_area(bool all_screens) {
    if (all_screens) return get_virtual_screen_rect();
    POINT cursor{};
    if (!GetCursorPos(&cursor)) return get_virtual_screen_rect();
    HMONITOR monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(monitor, &info)) return get_virtual_screen_rect();
    return rect_from_win(info.rcMonitor);
}

float get_dpi_scale_at(POINT point) {
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpi_x = 96, dpi_y = 96;
    const bool ok = SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpi_x, &dpi_y));
    return dpi_scale_from(ok, dpi_x);
}

CaptureSurface& CaptureSurface::operator=(CaptureSurface&& other) noexcept {
    // Member by member in the order of release, so this surface's bitmap leaves its DC first.
    if (this != &other) {
        // GDI does not delete a bitmap that is still selected into a DC, hence the selection goes
        // first.
        selected_ = std::move(other.selected_);
        bitmap_ = std::move(other.bitmap_);
        memory_dc_ = std::move(other.memory_dc_);
        screen_dc_ = std::move(other.screen_dc_);
        rect_ = other.rect_;
        // The pixels belong to the bitmap, which now lives here; the moved-from surface must not
        // keep pointing at them.
        pixels_ = std::exchange(other.pixels_, nullptr);
    }
    return *this;
}

std::expected<CaptureSurface, std::string> create_capture_surface(const ScreenRect& rect) {
    if (rect.width() < 1 || rect.height() < 1) return std::unexpected("Пустая область захвата");
    CaptureSurface surface;
    surface.rect_ = rect;
    surface.screen_dc_ = WindowDc(nullptr);
    if (!surface.screen_dc_) return std::unexpected("Не удалось открыть экран");
    surface.memory_dc_.reset(CreateCompatibleDC(surface.screen_dc()));
    if (!surface.memory_dc_) return std::unexpected("Не удалось создать контекст захвата");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = rect.width();
    info.bmiHeader.biHeight = -rect.height();  // top-down
    info.bmiHeader.biPlanes = 1;
    // Rows of 32-bit pixels need no padding, so each takes exactly width × 4 bytes and
    // bgrx_to_rgba can walk the buffer straight through.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    surface.bitmap_.reset(CreateDIBSection(surface.memory_dc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!surface.bitmap_ || !bits) return std::unexpected("Не удалось выделить буфер захвата");
    surface.pixels_ = static_cast<uint8_t*>(bits);
    // A new memory DC starts with a 1 × 1 monochrome bitmap; until this one is selected, copies
    // would not reach pixels_.
    surface.selected_ = SelectedObject(surface.memory_dc(), surface.bitmap());
    if (!surface.selected_) return std::unexpected("Не удалось подключить буфер захвата");
    return surface;
}

namespace {

// `at` in the surface's pixels.
void draw_click_ring(HDC dc, Point at, COLORREF color) {
    const UniquePen pen(CreatePen(PS_SOLID, kClickRingPenWidth, color));
    if (!pen) return;
    // Declared after the pen and so destroyed before it, which takes the pen out of the DC before
    // it is deleted.
    const SelectedObject with_pen(dc, pen.get());
    const SelectedObject hollow(dc, GetStockObject(NULL_BRUSH));
    Ellipse(dc, at.x - kClickRingRadius, at.y - kClickRingRadius, at.x + kClickRingRadius, at.y + kClickRingRadius);
}

void draw_cursor(HDC dc, const ScreenRect& source, int32_t width, int32_t height) {
    CURSORINFO cursor{};
    cursor.cbSize = sizeof(cursor);
    if (!GetCursorInfo(&cursor) || cursor.flags != CURSOR_SHOWING) return;
    ICONINFO icon{};
    if (!GetIconInfo(cursor.hCursor, &icon)) return;
    const UniqueBitmap colour(icon.hbmColor), mask(icon.hbmMask);  // copies made for the caller
    const Point at = map_to_surface(source, width, height, cursor.ptScreenPos.x, cursor.ptScreenPos.y);
    // The hotspot, not the image corner, sits at the pointer: mapped to (400, 250) with hotspot
    // (5, 5), drawing starts at (395, 245). Zero sizes without DI_DEFAULTSIZE keep the cursor's
    // own size, even when the picture is scaled.
    DrawIconEx(dc, at.x - int(icon.xHotspot), at.y - int(icon.yHotspot), cursor.hCursor, 0, 0, 0, nullptr, DI_NORMAL);
}

}  // namespace

std::expected<std::span<const uint8_t>, std::string> grab_screen_into(CaptureSurface& surface,
                                                                      const ScreenRect& source, bool show_cursor,
                                                                      const ClickHighlight& ring) {
    const int32_t width = surface.rect().width(), height = surface.rect().height();
    BOOL copied = FALSE;
    if (source.width() == width && source.height() == height) {
        copied = BitBlt(surface.memory_dc(), 0, 0, width, height, surface.screen_dc(), source.x(), source.y(),
                        kCaptureRop);
    } else {
        // COLORONCOLOR drops surplus rows and columns; the default mode would combine their bits
        // and distort the colours.
        SetStretchBltMode(surface.memory_dc(), COLORONCOLOR);
        copied = StretchBlt(surface.memory_dc(), 0, 0, width, height, surface.screen_dc(), source.x(), source.y(),
                            source.width(), source.height(), kCaptureRop);
    }
    if (!copied) return std::unexpected("Захват экрана не удался");
    if (ring.on && source.contains({ring.x, ring.y})) {
        draw_click_ring(surface.memory_dc(), map_to_surface(source, width, height, ring.x, ring.y), ring.color);
    }
    // Drawn after the ring, so the cursor lies on top of it.
    if (show_cursor) draw_cursor(surface.memory_dc(), source, width, height);
    // GDI may batch drawing calls; without the flush the caller could read the buffer before they
    // are finished.
    GdiFlush();
    // A view, not a copy: it is valid only while the surface keeps its bitmap, and the next grab
    // overwrites what it shows.
    return std::span<const uint8_t>(surface.pixels(), surface.byte_size());
}

}  // namespace zelmot
