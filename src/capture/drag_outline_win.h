// The rectangle being dragged in the editor, shown on the real screen: a click-through,
// non-activating layered window owned by the editor window, transparent through a black
// colour key so only the frame and the size label show.
#pragma once

#include <windows.h>

#include <optional>
#include <utility>

#include "base/geometry.h"
#include "base/owned_window.h"
#include "base/unique_handles_win.h"

namespace zelmot {

// Dropping it destroys the window (unless it is already gone).
class DragOutline final : public OwnedWindow {
public:
    explicit DragOutline(UniqueWindow window) : window_(std::move(window)) {}
    DragOutline(DragOutline&& other) noexcept
        : window_(std::move(other.window_)), last_rect_(std::exchange(other.last_rect_, std::nullopt)) {}
    DragOutline& operator=(DragOutline&& other) noexcept {
        if (this != &other) {
            release();
            window_ = std::move(other.window_);
            last_rect_ = std::exchange(other.last_rect_, std::nullopt);
        }
        return *this;
    }
    ~DragOutline() override { release(); }

    HWND window() const { return window_.get(); }
    const std::optional<ScreenRect>& last_rect() const { return last_rect_; }

private:
    friend void move_drag_outline(DragOutline& outline, const ScreenRect& rect);
    // The editor window takes its outline along when it is destroyed first.
    void release() { drop_window(window_, !IsWindow(window_.get())); }

    UniqueWindow window_;
    std::optional<ScreenRect> last_rect_;
};

// None without an owner or when the window cannot be made layered. Starts hidden at (0, 0), 1 × 1.
std::optional<DragOutline> create_drag_outline(HWND owner);
// Places and shows the window over `rect` (virtual-desktop pixels); only size changes repaint.
void move_drag_outline(DragOutline& outline, const ScreenRect& rect);

}  // namespace zelmot
