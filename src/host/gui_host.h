// What the application logic asks of the GUI toolkit on the main thread: the root window's
// close request, window commands, the secondary windows of this frame, the look. The win
// layer's window host implements it; tests use a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/geometry.h"
#include "base/native_window.h"
#include "base/repaint.h"

namespace zelmot {

// A secondary window as the per-frame logic asks for it (position and sizes in points).
struct ViewportSpec {
    std::string id;
    std::string title;
    std::optional<PointF> position_in_screen;  // none: the system places it
    SizeF inner_size;
    SizeF min_inner_size;
    bool resizable = true;
    bool transparent = false;
    bool decorations = true;  // the system frame
};

// What a window drag of the system's move and size loop moves: the window, or an edge or
// corner of its frame.
enum class WindowDragKind : uint8_t { Move, Top, Bottom, Right, Left, TopRight, BottomRight, TopLeft, BottomLeft };

// Handed to a secondary window's callback for one of its frames; its GUI context is current.
class ViewportFrame {
public:
    virtual ~ViewportFrame() = default;
    // The user asked to close the window (system close button, Alt+F4) this frame.
    virtual bool close_requested() const = 0;
    virtual NativeWindow native_window() const = 0;
    // The window's pixels per point (its monitor's DPI scale).
    virtual float pixels_per_point() const = 0;
    // Gives the window the keyboard focus.
    virtual void request_focus() {}
    // Closes the window once this frame is done (a later frame that asks for it opens it anew).
    virtual void close() {}
    // Starts the system's move or size loop once this frame is done, outside the callback;
    // frames go on being drawn while it runs. The primary button is down (a drag began).
    virtual void start_window_drag(WindowDragKind) {}
    // The window presents through a composition swap chain, so it has no redirection bitmap
    // to lose when it is shaped with a region.
    virtual bool presents_through_composition() const { return false; }
};

using ViewportCallback = std::function<void(ViewportFrame&)>;

enum class ThemeChoice { FollowSystem, Light, Dark };

class GuiHost {
public:
    virtual ~GuiHost() = default;

    // The root window's close was requested this frame.
    virtual bool root_close_requested() const = 0;
    // Keeps the root window open after a close request of this frame.
    virtual void cancel_root_close() = 0;
    // Closes the root window: the close request arrives with the next frame.
    virtual void close_root() = 0;

    // Window commands by id (kRootViewportId for the root window).
    virtual void set_visible(std::string_view viewport_id, bool visible) = 0;
    virtual void focus(std::string_view viewport_id) = 0;

    // Keeps a secondary window for this frame; a window not asked for in a frame closes.
    virtual void show_viewport(const ViewportSpec& window_options, ViewportCallback callback) = 0;

    // The current look is the dark one.
    virtual bool dark_look() const = 0;
    // The system asks for the dark look (what a theme that follows the system shows).
    virtual bool system_dark_look() const { return dark_look(); }
    virtual void set_theme(ThemeChoice theme) = 0;

    virtual RepaintHandle repaint_handle() const = 0;
};

}  // namespace zelmot
