// The window host: one Dear ImGui context per native window, a D3D11 renderer shared by
// all of them, our own Win32 glue and an event-driven loop that sleeps until input, a
// repaint request or a timed repaint.
#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "host/gui_host.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

struct RootWindowOptions {
    std::string title;
    SizeF inner_size;
    SizeF min_inner_size;
    std::optional<RgbaBitmap> icon;
};

// What the host calls every frame of the root window.
class HostedApp {
public:
    virtual ~HostedApp() = default;
    // The per-frame logic, before anything is drawn.
    virtual void frame(GuiHost& host, NativeWindow root) = 0;
    // The root window's body; its ImGui context is current.
    virtual void draw_root(ViewportFrame& frame) = 0;
    // The session ends (log-off, shut-down): the system may end the process as soon as this
    // returns, so what must not be lost is done before. Never called inside a frame.
    virtual void end_session(GuiHost& /*host*/, NativeWindow /*root*/) {}
};

using AppCreator = std::function<std::unique_ptr<HostedApp>(GuiHost& host, NativeWindow root)>;

// Runs until the root window closes; an error when the GPU device or the root window cannot
// be created.
std::expected<void, std::string> run_window_host(const RootWindowOptions& options, AppCreator creator);

}  // namespace zelmot
