#include "main/stand_in_windows_gui.h"

#include <imgui.h>

#include <algorithm>

#include "host/gui_textures.h"
#include "editor/editor_document.h"

namespace zelmot {

namespace {

constexpr ImGuiWindowFlags kFullWindow = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus;

bool begin_full_window(const char* name) {
    const ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    return ImGui::Begin(name, nullptr, kFullWindow);
}

bool escape_pressed() { return ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false); }

// The editor until its window lands: the image, closed with Escape or the window's close.
struct EditorTexture {
    const EditorDocument* document = nullptr;
    ImTextureID texture = nullptr;
    int width = 0, height = 0;
};
EditorTexture g_editor_texture;

void forget_editor_texture() {
    if (g_editor_texture.texture) {
        if (TextureService* service = gui_texture_service()) service->release_texture(g_editor_texture.texture);
    }
    g_editor_texture = {};
}

}  // namespace

void install_stand_in_windows() {
    SecondaryWindows& windows = secondary_windows();
    windows.editor = [](ViewportFrame& frame, SharedEditor editor) {
        std::lock_guard lock(editor->mutex);
        EditorShared& shared = editor->state;
        if (frame.close_requested() || escape_pressed()) {
            shared.document.reset();
            shared.presented_tx.reset();
            shared.recognized_text.reset();
            shared.recognition_rx.reset();
            forget_editor_texture();
            return;
        }
        if (std::exchange(shared.just_opened, false)) frame.request_focus();
        shared.presented_tx.reset();  // nobody waits for the composed window yet
        if (begin_full_window("##editor")) {
            const EditorDocument* document = shared.document.get();
            if (g_editor_texture.document != document) forget_editor_texture();
            TextureService* service = gui_texture_service();
            if (document && !g_editor_texture.texture && service) {
                g_editor_texture = {document, service->create_texture(document->rendered), document->rendered.width,
                                    document->rendered.height};
            }
            if (g_editor_texture.texture && g_editor_texture.width > 0 && g_editor_texture.height > 0) {
                // The image fitted into the window, in the image's proportions.
                const ImVec2 area = ImGui::GetContentRegionAvail();
                const float scale = std::min(area.x / float(g_editor_texture.width), area.y / float(g_editor_texture.height));
                ImGui::Image(g_editor_texture.texture,
                             ImVec2(float(g_editor_texture.width) * scale, float(g_editor_texture.height) * scale));
            }
            if (!shared.status.empty()) ImGui::TextUnformatted(shared.status.c_str());
        }
        ImGui::End();
    };
    windows.ocr = [](ViewportFrame& frame, SharedEditor editor) {
        std::lock_guard lock(editor->mutex);
        if (frame.close_requested() || escape_pressed()) {
            editor->state.recognized_text.reset();
            return;
        }
        if (begin_full_window("##ocr") && editor->state.recognized_text) {
            ImGui::TextUnformatted(editor->state.recognized_text->c_str());
        }
        ImGui::End();
    };
}

}  // namespace zelmot
