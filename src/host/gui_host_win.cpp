// Index
// [SECTION] Window commands: what the application asks of the host
// [SECTION] Frames: the per-frame logic, then every window asked for
// [SECTION] Start and run
//
// The host's other files: host_state_win (the one state record), host_windows_win (native
// windows with swap chain and context), host_input_win (the window procedure), host_loop_win
// (the event loop and repaint requests) on the platform side; host_renderer_win (D3D11
// device, pipeline, textures, draw data), host_swap_chain_win and host_fonts_win on the
// renderer side.
#include "host/gui_host_win.h"

#include <windows.h>

#include <imgui.h>

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

#include "base/error_text.h"
#include "host/gui_store.h"
#include "host/gui_textures.h"
#include "host/host_loop_win.h"
#include "host/host_state_win.h"
#include "host/host_windows_win.h"

namespace zelmot {
namespace {

constexpr std::chrono::milliseconds kCaretBlink{500};
constexpr std::chrono::milliseconds kAnimationFrame{16};

// The registry value is 0 when apps are to be dark; when it is missing or of another type the
// light look is taken. It is read anew on each call, so a changed system setting shows with the
// next frame drawn.
bool system_prefers_dark() {
    DWORD value = 1, size = sizeof(value);
    if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
        return false;
    }
    return value == 0;
}

HostWindow* find_window(std::string_view id) {
    HostState& state = host_state();
    auto it = state.windows.find(std::string(id));
    return it == state.windows.end() ? nullptr : it->second.get();
}

// [SECTION] Window commands --------------------------------------------------------------

class WindowHost final : public GuiHost {
public:
    bool root_close_requested() const override {
        const HostState& state = host_state();
        return state.root && state.root->close_request;
    }
    void cancel_root_close() override { host_state().close_cancelled = true; }
    void close_root() override {
        if (HostWindow* root = host_state().root) PostMessageW(root->hwnd.get(), WM_CLOSE, 0, 0);
    }
    void set_visible(std::string_view id, bool visible) override {
        if (HostWindow* w = find_window(id)) {
            w->hidden = !visible;
            if (visible && !IsWindowVisible(w->hwnd.get())) ShowWindow(w->hwnd.get(), SW_SHOWNA);
            if (!visible && IsWindowVisible(w->hwnd.get())) ShowWindow(w->hwnd.get(), SW_HIDE);
        }
    }
    void focus(std::string_view id) override {
        if (HostWindow* w = find_window(id)) {
            SetForegroundWindow(w->hwnd.get());
            SetFocus(w->hwnd.get());
        } else {
            host_state().pending_focus = std::string(id);
        }
    }
    void show_viewport(const ViewportSpec& window_options, ViewportCallback callback) override {
        host_state().requests.push_back({window_options, std::move(callback)});
    }
    bool dark_look() const override {
        const ThemeChoice theme = host_state().theme;
        if (theme == ThemeChoice::Dark) return true;
        if (theme == ThemeChoice::Light) return false;
        return system_prefers_dark();
    }
    bool system_dark_look() const override { return system_prefers_dark(); }
    void set_theme(ThemeChoice theme) override {
        HostState& state = host_state();
        state.theme = theme;
        state.frame_wanted = true;
    }
    RepaintHandle repaint_handle() const override { return RepaintHandle(host_state().wake); }
};

// [SECTION] Frames -----------------------------------------------------------------------

void begin_window_frame(HostState& state, GuiHost& host, HostWindow& window, float dt) {
    ImGui::SetCurrentContext(window.imgui);
    ImGuiIO& io = ImGui::GetIO();
    ImFontAtlas* atlas = state.fonts.atlas_for(window.dpi);
    // A window whose DPI has changed switches atlas here, before NewFrame, which takes its default
    // font from io.Fonts.
    if (io.Fonts != atlas) io.Fonts = atlas;
    const float scale = window.pixels_per_point();
    // ImGui lays out in points: 1200 pixels at a scale of 1.5 are 800 points.
    io.DisplaySize = ImVec2(float(window.width) / scale, float(window.height) / scale);
    io.DisplayFramebufferScale = ImVec2(scale, scale);
    io.FontGlobalScale = 1.0f;  // the atlas's faces are baked for this DPI and scaled to points
    // ImGui requires a time step above zero, and two frames within one clock tick would give 0.
    io.DeltaTime = std::max(dt, 1e-4f);
    io.KeyCtrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    io.KeyShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    io.KeyAlt = (GetKeyState(VK_MENU) & 0x8000) != 0;
    io.KeySuper = false;
    const int dark = host.dark_look() ? 1 : 0;
    if (window.styled_dark != dark) {
        if (dark) ImGui::StyleColorsDark(); else ImGui::StyleColorsLight();
        window.styled_dark = dark;
    }
    // One look serves all windows, so it is set again for each window's frame, and what a window
    // changes in it lasts only until the next frame begins.
    WindowLook& look = window_look();
    look.dark = dark != 0;
    look.pixels_per_point = scale;
    look.viewport_id = window.id;
    ImGui::NewFrame();
}

// Renders and presents (not while the window is hidden).
void end_window_frame(HostState& state, HostWindow& window) {
    ImGui::SetCurrentContext(window.imgui);
    ImGui::Render();
    window.cursor = ImGui::GetMouseCursor();
    const ImGuiIO& io = ImGui::GetIO();
    // A text field's caret blinks; animations of the look kit ask for the next frame.
    if (io.WantTextInput) state.wake->request_repaint(window.id, kCaretBlink);
    if (take_gui_repaint_request()) state.wake->request_repaint(window.id, kAnimationFrame);
    if (window.hidden || !IsWindowVisible(window.hwnd.get()) || !window.swap_chain.target()) return;
    const float clear[4] = {0, 0, 0, 0};
    state.renderer.render(ImGui::GetDrawData(), window.swap_chain.target(), window.width, window.height, clear);
    window.swap_chain.present();
}

// One frame: the per-frame logic and the root window, then every secondary window asked
// for; windows not asked for close; textures released after presenting.
void run_frame(GuiHost& host, HostedApp& app) {
    HostState& state = host_state();
    const auto now = HostClock::now();
    const float dt = state.last_frame ? std::chrono::duration<float>(now - *state.last_frame).count() : 1.0f / 60.0f;
    state.last_frame = now;
    state.requests.clear();
    state.close_cancelled = false;

    if (!state.root) {
        state.quit = true;
        return;
    }
    bool more = false;
    begin_window_frame(state, host, *state.root, dt);
    app.frame(host, state.root->hwnd.get());
    if (!state.root) {
        state.quit = true;
        return;
    }
    app.draw_root(*state.root);
    end_window_frame(state, *state.root);
    const bool root_closing = state.root->close_request && !state.close_cancelled;
    state.root->close_request = false;

    for (auto& [id, window] : state.windows) window->requested = (window.get() == state.root);
    for (ViewportRequest& request : state.requests) {
        HostWindow* window = find_window(request.window_options.id);
        if (!window) {
            window = open_window(request.window_options);
            if (!window) continue;
            ShowWindow(window->hwnd.get(), request.window_options.decorations ? SW_SHOW : SW_SHOWNA);
            if (state.pending_focus == request.window_options.id) {
                SetForegroundWindow(window->hwnd.get());
                state.pending_focus.clear();
            }
            more = true;
        }
        window->requested = true;
        begin_window_frame(state, host, *window, dt);
        request.callback(*window);
        end_window_frame(state, *window);
        window->close_request = false;
        if (std::exchange(window->close_after_frame, false)) window->requested = false;
    }
    std::vector<std::string> closing;
    for (auto& [id, window] : state.windows) {
        if (!window->requested) closing.push_back(id);
    }
    for (const std::string& id : closing) close_window(id);
    state.renderer.release_deferred_textures();

    if (root_closing) {
        close_window(std::string(kRootViewportId));
        state.quit = true;
        return;
    }
    if (more) state.frame_wanted = true;
}

// [SECTION] Start and run ----------------------------------------------------------------

std::expected<void, std::string> start(const RootWindowOptions& options) {
    HostState& state = host_state();
    if (auto ok = state.renderer.create(); !ok) return ok;
    state.wake = std::make_shared<RepaintWake>();
    state.wake->thread_id = GetCurrentThreadId();
    state.compose = find_composition(state.renderer.device());
    if (auto registered = register_window_class(); !registered) return registered;
    ViewportSpec root;
    root.id = std::string(kRootViewportId);
    root.title = options.title;
    root.inner_size = options.inner_size;
    root.min_inner_size = options.min_inner_size;
    HostWindow* window = open_window(root);
    if (!window) return std::unexpected("Не удалось создать окно: " + last_os_error_text());
    if (options.icon) set_window_icon(window->hwnd.get(), *options.icon);
    ShowWindow(window->hwnd.get(), SW_SHOW);
    set_gui_texture_service(&state.renderer);
    return {};
}

}  // namespace

std::expected<void, std::string> run_window_host(const RootWindowOptions& options, AppCreator creator) {
    HostStateScope scope;
    WindowHost host;
    if (auto started = start(options); !started) return started;
    std::unique_ptr<HostedApp> app = creator(host, host_state().root ? host_state().root->hwnd.get() : nullptr);
    HostState& state = host_state();
    state.frame = [&] {
        state.in_frame = true;
        run_frame(host, *app);
        state.in_frame = false;
    };
    state.end_session = [&] {
        if (state.root) app->end_session(host, state.root->hwnd.get());
    };
    run_event_loop([&] {
        state.frame();
        // Outside every frame, so that the loop's own frames reach no callback that is running.
        if (auto drag = std::exchange(state.pending_drag, std::nullopt)) {
            if (HostWindow* window = find_window(drag->first)) run_window_drag(*window, drag->second);
        }
    });
    state.frame = nullptr;
    state.end_session = nullptr;
    app.reset();
    return {};
}

}  // namespace zelmot
