#include "main/stand_in_windows_gui.h"

#include <imgui.h>

#include "chrome/gui_textures.h"
#include "main/main_window_view.h"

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
        shared.just_opened = false;
        shared.presented_tx.reset();  // nobody waits for the composed window yet
        if (begin_full_window("##editor")) {
            if (g_editor_texture.document != shared.document.get()) forget_editor_texture();
            ImGui::TextUnformatted("Zelmot — редактор");
            if (!shared.status.empty()) ImGui::TextUnformatted(shared.status.c_str());
        }
        ImGui::End();
    };
    windows.about = [](ViewportFrame& frame, CommandSender commands, std::string update_status, bool, bool) {
        if (frame.close_requested() || escape_pressed()) {
            commands.send(command(AppCommandTag::AboutClosed));
            return;
        }
        if (begin_full_window("##about")) {
            ImGui::TextUnformatted("Zelmot");
            if (!update_status.empty()) ImGui::TextUnformatted(update_status.c_str());
            if (ImGui::Button("Проверить обновления")) commands.send(command(AppCommandTag::CheckForUpdates));
        }
        ImGui::End();
    };
    windows.preferences = [](ViewportFrame& frame, Sender<PreferencesMessage> tx, SharedPreferences, bool) {
        if (frame.close_requested() || escape_pressed()) {
            tx.send(PreferencesClose{});
            return;
        }
        if (begin_full_window("##preferences")) ImGui::TextUnformatted("Настройки — Zelmot");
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

void draw_stand_in_main_window(AppState& state, AppEnv& env, ViewportFrame& frame) {
    if (!main_window_drawn(env.windows.is_visible(frame.native_window()), state.main_hidden_by_app,
                           state.pending_capture.has_value())) {
        return;
    }
    if (begin_full_window("##main")) {
        ImGui::SetCursorPos(ImVec2(24, 24));
        ImGui::BeginGroup();
        ImGui::SetWindowFontScale(27.0f / 16.0f);
        ImGui::TextUnformatted("Zelmot");
        ImGui::SetWindowFontScale(1.0f);
        ImGui::Dummy(ImVec2(0, 16));
        const float width = ImGui::GetIO().DisplaySize.x - 48;
        const CaptureButtonView shot = screenshot_button_view(state.recording != nullptr);
        std::optional<RecordingView> recording;
        if (state.recording) {
            RecordingView view;
            view.stop_requested = state.recording->stop_requested();
            if (auto start = state.recording->start_time()) view.elapsed = std::chrono::steady_clock::now() - *start;
            recording = view;
        }
        const CaptureButtonView video = video_button_view(recording);
        ImGui::BeginDisabled(!shot.enabled);
        if (ImGui::Button(shot.text.c_str(), ImVec2(width, 48))) {
            dispatch_command(state, command(AppCommandTag::CaptureScreenshot), env);
        }
        ImGui::EndDisabled();
        ImGui::Dummy(ImVec2(0, 6));
        if (ImGui::Button(video.text.c_str(), ImVec2(width, 48))) {
            dispatch_command(state, command(AppCommandTag::CaptureVideo), env);
        }
        ImGui::Dummy(ImVec2(0, 12));
        if (!state.status.empty()) ImGui::TextWrapped("%s", state.status.c_str());
        ImGui::BeginDisabled(state.open_file_rx.has_value());
        if (ImGui::Button("Открыть файл")) {
            auto [tx, rx] = make_channel<OpenFileOutcome>();
            state.open_file_rx = std::move(rx);
            env.tasks.start_open_file(std::move(tx), state.settings.screenshot_dir, env.gui.repaint_handle(),
                                      state.last_recording.has_value());
        }
        ImGui::EndDisabled();
        if (state.last_recording) {
            ImGui::SameLine();
            if (ImGui::Button("Открыть запись")) {
                if (auto opened = env.services.open_with_shell(*state.last_recording); !opened) {
                    state.status = opened.error();
                }
            }
        }
        if (ImGui::Button("Настройки")) open_preferences_window(state, env);
        if (ImGui::Button("О программе")) open_about_window(state, env);
        ImGui::EndGroup();
        if (state.recording && state.recording->start_time()) env.gui.repaint_handle().repaint_after(std::chrono::milliseconds(500));
    }
    ImGui::End();
}

}  // namespace zelmot
