#include "host/gui_store.h"

#include <imgui_internal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <new>

#include "base/image_resize.h"
#include "host/gui_textures.h"

namespace zelmot {

GuiTexture::~GuiTexture() {
    if (TextureService* service = gui_texture_service(); service && id_) service->release_texture(id_);
}

std::shared_ptr<GuiTexture> GuiTexture::upload(const RgbaBitmap& pixels) {
    TextureService* service = gui_texture_service();
    if (!service || pixels.empty()) return nullptr;
    ImTextureID id = nullptr;
    const int32_t limit = service->max_texture_side();
    if (limit > 0 && (pixels.width > limit || pixels.height > limit)) {
        // Drawn over the same rectangle, a copy scaled down to the device's limit shows the
        // whole image; the image itself keeps its size.
        const double k = std::min(double(limit) / pixels.width, double(limit) / pixels.height);
        const int32_t w = std::clamp(int32_t(std::lround(pixels.width * k)), int32_t(1), limit);
        const int32_t h = std::clamp(int32_t(std::lround(pixels.height * k)), int32_t(1), limit);
        try {
            id = service->create_texture(resize_triangle(pixels, w, h));
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    } else {
        id = service->create_texture(pixels);
    }
    if (!id) return nullptr;
    return std::make_shared<GuiTexture>(id);
}

std::string pair_id(std::string_view first, std::string_view second) {
    std::string id(first);
    id += '\x1f';
    id += second;
    return id;
}

ImGuiID salted_id(ImGuiID id, std::string_view salt) {
    const ImGuiID salted = ImHashStr(salt.data(), salt.size(), id);
    // An id made here may be a widget's: like the toolkit's own GetID, it keeps a pressed
    // widget active while the button is held, beyond the frame of the press.
    if (ImGui::GetCurrentContext()) ImGui::KeepAliveID(salted);
    return salted;
}

namespace {

struct KitState {
    std::unordered_map<ImGuiContext*, WindowLook> looks;
    std::map<std::pair<ImGuiContext*, ImGuiID>, PressState> presses;
    struct AutoIds {
        int frame = -1;
        int next = 0;
    };
    std::map<std::pair<ImGuiContext*, ImGuiID>, AutoIds> auto_ids;  // by window
    std::function<double()> clock;
    bool repaint = false;
};

KitState& kit_state() {
    static KitState state;
    return state;
}

}  // namespace

WindowLook& window_look() { return kit_state().looks[ImGui::GetCurrentContext()]; }

PressState& press_state(ImGuiID id) { return kit_state().presses[{ImGui::GetCurrentContext(), id}]; }

ImGuiID next_auto_id() {
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    KitState::AutoIds& ids = kit_state().auto_ids[{ImGui::GetCurrentContext(), window->ID}];
    if (ids.frame != ImGui::GetFrameCount()) {
        ids.frame = ImGui::GetFrameCount();
        ids.next = 0;
    }
    // The toolkit keeps an active widget only while its id is seen each frame (window->GetID
    // does that for the id it makes, not for the salted one): a press held over more than
    // one frame would otherwise be dropped before its release.
    const ImGuiID id = salted_id(window->GetIDNoKeepAlive(ids.next++), "auto");
    ImGui::KeepAliveID(id);
    return id;
}

void forget_gui_context(ImGuiContext* context) {
    KitState& s = kit_state();
    s.looks.erase(context);
    auto of_context = [context](const auto& entry) { return entry.first.first == context; };
    std::erase_if(s.presses, of_context);
    std::erase_if(s.auto_ids, of_context);
}

double gui_clock() {
    if (kit_state().clock) return kit_state().clock();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void set_gui_clock(std::function<double()> clock) { kit_state().clock = std::move(clock); }

void request_gui_repaint() { kit_state().repaint = true; }

bool take_gui_repaint_request() {
    bool r = kit_state().repaint;
    kit_state().repaint = false;
    return r;
}

}  // namespace zelmot
