// What the look kit keeps between frames besides the values in gui_memory(): owned
// textures, the per-window look (light or dark, pixels per point, which window it is),
// press-animation states, the clock and the repaint request of animations. Main thread only.
#pragma once

#include <imgui.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "host/gui_memory.h"
#include "base/rgba_bitmap.h"

namespace zelmot {

// The toolkit has no crosshair cursor; the window host shows the system's for this value.
inline constexpr ImGuiMouseCursor kCrosshairMouseCursor = ImGuiMouseCursor_COUNT;

// One texture from the process's TextureService, released when the last owner lets go
// (the service frees it after the frames that drew it were presented).
class GuiTexture {
public:
    explicit GuiTexture(ImTextureID id) : id_(id) {}
    ~GuiTexture();
    GuiTexture(const GuiTexture&) = delete;
    GuiTexture& operator=(const GuiTexture&) = delete;

    ImTextureID id() const { return id_; }

    // Null when no texture service is installed or the upload failed.
    static std::shared_ptr<GuiTexture> upload(const RgbaBitmap& pixels);

private:
    ImTextureID id_;
};

// The id of a pair such as ("toolbar-icon", icon id) or ("form-card-gradient", dark).
std::string pair_id(std::string_view first, std::string_view second);
// A widget id combined with a salt ("press", "palette").
ImGuiID salted_id(ImGuiID id, std::string_view salt);

// The look of one window (one GUI context). The window host fills it in; the preferences
// window may switch `dark` for its own preview.
struct WindowLook {
    bool dark = true;
    float pixels_per_point = 1.0f;
    std::string viewport_id;  // e.g. "screenshot-editor"
};
WindowLook& window_look();  // of the current GUI context

// The press animation's state of one widget (by its salted id) in the current context.
struct PressState {
    float value = 0;
    float target = 0;   // the state the value moved towards in the last frame
    double time = 0;    // of the last frame that drew the widget
};
PressState& press_state(ImGuiID id);

// An id for a widget without a text of its own (toolbar buttons, swatches): the current
// ID stack with the widget's place in the window's order this frame, so it stays the same
// while the layout keeps its order, also when the window scrolls.
ImGuiID next_auto_id();

// Drops what the kit keeps for a GUI context that is being destroyed.
void forget_gui_context(ImGuiContext* context);

// Seconds of a monotonic clock; tests install their own.
double gui_clock();
void set_gui_clock(std::function<double()> clock);  // empty: the steady clock

// Animations ask for another frame while they move; the host takes the request after a frame.
void request_gui_repaint();
bool take_gui_repaint_request();

}  // namespace zelmot
