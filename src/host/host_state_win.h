// The window host's state: one record for the whole run of run_window_host, reached through
// host_state() by the platform half (windows, input, the loop) and by the frames. The
// renderer half keeps its own objects inside it and knows nothing of the rest.
#pragma once

#include <windows.h>

#include <imgui.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/repaint.h"
#include "base/unique_handles_win.h"
#include "host/gui_host.h"
#include "host/host_fonts_win.h"
#include "host/host_renderer_win.h"
#include "host/host_swap_chain_win.h"

namespace zelmot {

using HostClock = std::chrono::steady_clock;

// One native window of the host with its swap chain and GUI context; the frame handed to
// its callback.
struct HostWindow : ViewportFrame {
    std::string id;
    ImGuiContext* imgui = nullptr;
    SwapChain swap_chain;
    UINT width = 0, height = 0;  // client area, physical pixels
    UINT dpi = 96;
    bool transparent = false;
    bool close_request = false;
    bool hidden = false;  // invisible in the toolkit: not drawn
    bool requested = false;
    bool tracking_mouse = false;
    bool close_after_frame = false;  // the callback closed it
    int styled_dark = -1;  // the look last applied to the context
    SizeF min_size;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
    ViewportCallback callback;
    // From WM_NCCREATE on. Last: destroyed first, while the record it is bound to is whole.
    UniqueWindow hwnd;

    bool close_requested() const override { return close_request; }
    NativeWindow native_window() const override { return hwnd.get(); }
    float pixels_per_point() const override { return float(dpi) / 96.0f; }
    void request_focus() override;
    void close() override { close_after_frame = true; }
    void start_window_drag(WindowDragKind kind) override;
    bool presents_through_composition() const override { return swap_chain.composed(); }
};

// Repaint requests from any thread: the earliest due time, and a thread message that wakes
// the loop to look at it.
struct RepaintWake final : RepaintTarget {
    std::mutex mutex;
    std::optional<HostClock::time_point> due;
    DWORD thread_id = 0;
    void request_repaint(std::string_view viewport_id, std::chrono::milliseconds delay) override;
};

// A secondary window asked for in this frame.
struct ViewportRequest {
    ViewportSpec window_options;
    ViewportCallback callback;
};

struct HostState {
    HostState();
    HostState(const HostState&) = delete;
    HostState& operator=(const HostState&) = delete;
    // Closes every window, then frees the textures, the fonts and the device.
    ~HostState();

    // Renderer half.
    Renderer renderer;
    FontAtlases fonts;
    DCompositionCreateDeviceFn compose = nullptr;  // null: ordinary window swap chains

    // Platform half.
    std::shared_ptr<RepaintWake> wake;
    std::map<std::string, std::unique_ptr<HostWindow>> windows;
    HostWindow* root = nullptr;
    HostWindow* creating = nullptr;  // between CreateWindowExW and its return
    std::string pending_focus;  // a window to focus once it opens
    ThemeChoice theme = ThemeChoice::FollowSystem;

    // Frames.
    std::function<void()> frame;  // runs one frame; also from inside a window's move and size loop
    std::function<void()> end_session;  // the application's work before the session ends
    bool in_frame = false;
    // A move or size loop asked for by a frame, started once the frame is done.
    std::optional<std::pair<std::string, WindowDragKind>> pending_drag;
    std::vector<ViewportRequest> requests;
    std::optional<HostClock::time_point> last_frame;
    bool frame_wanted = false;
    bool button_changed = false;  // a button or key changed: the frame comes before the next message
    bool input_seen = false;
    bool close_cancelled = false;
    bool quit = false;
};

// The running host's state; only while run_window_host runs.
HostState& host_state();

// Owns the state for the run and makes it reachable through host_state().
class HostStateScope {
public:
    HostStateScope();
    ~HostStateScope();
    HostStateScope(const HostStateScope&) = delete;
    HostStateScope& operator=(const HostStateScope&) = delete;
};

}  // namespace zelmot
