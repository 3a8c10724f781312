// The rectangle being dragged in the editor, shown on the real screen: a click-through,
// non-activating layered window owned by the editor window, transparent through a black
// colour key so only the frame and the size label show.
#pragma once

#include <windows.h>

#include <optional>
#include <utility>

#include "base/geometry.h"
#include "base/owned_window.h"

namespace zelmot {

// Dropping it destroys the window (unless it is already gone).
class DragOutline final : public OwnedWindow {
public:
    explicit DragOutline(HWND window) : window_(window) {}
    DragOutline(DragOutline&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), last_rect_(std::exchange(other.last_rect_, std::nullopt)) {}
    DragOutline& operator=(DragOutline&& other) noexcept {
        if (this != &other) {
            release();
            window_ = std::exchange(other.window_, nullptr);
            last_rect_ = std::exchange(other.last_rect_, std::nullopt);
        }
        return *this;
    }
    ~DragOutline() override { release(); }

    HWND window() const { return window_; }
    const std::optional<ScreenRect>& last_rect() const { return last_rect_; }

private:
    friend void move_drag_outline(DragOutline& outline, const ScreenRect& rect);
    void release() {
        if (window_ && IsWindow(window_)) DestroyWindow(window_);
        window_ = nullptr;
    }

    HWND window_ = nullptr;
    std::optional<ScreenRect> last_rect_;
};

// None without an owner or when the window cannot be made layered. Starts hidden at (0, 0), 1 × 1.
std::optional<DragOutline> create_drag_outline(HWND owner);
// Places and shows the window over `rect` (virtual-desktop pixels); only size changes repaint.
void move_drag_outline(DragOutline& outline, const ScreenRect& rect);

}  // namespace zelmot
