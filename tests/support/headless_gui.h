// GUI frames without a window or GPU: a Dear ImGui context with a fixed display size and
// injected input, whose draw data is rasterised on the CPU (textured triangles, clip
// rectangles, alpha blending) into an RgbaBitmap, so looks can be probed and saved as PNG.
#pragma once

#include <imgui.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/gui_textures.h"
#include "base/rgba_bitmap.h"

namespace zelmot::test {

// The process's texture service for the duration of a test. Releases wait for the next
// presented frame, as the real renderer's do.
class HeadlessTextures final : public TextureService {
public:
    HeadlessTextures();
    ~HeadlessTextures() override;  // clears the kit's store, then uninstalls itself
    HeadlessTextures(const HeadlessTextures&) = delete;
    HeadlessTextures& operator=(const HeadlessTextures&) = delete;

    ImTextureID create_texture(const RgbaBitmap& pixels) override;
    void release_texture(ImTextureID texture) override;
    int32_t max_texture_side() const override { return max_side_; }
    void set_max_texture_side(int32_t side) { max_side_ = side; }

    const RgbaBitmap* find(ImTextureID texture) const;
    size_t live_count() const { return textures_.size(); }
    size_t created_count() const { return created_; }
    void presented();  // frees what was released before this frame was presented

private:
    std::map<uintptr_t, RgbaBitmap> textures_;
    std::vector<uintptr_t> released_;
    uintptr_t next_ = 1;
    size_t created_ = 0;
    int32_t max_side_ = 16384;  // as a device of feature level 11
    TextureService* previous_;
};

struct FrameInput {
    ImVec2 mouse{-100, -100};
    bool mouse_down = false;
};

class HeadlessWindow {
public:
    // A window of `width` × `height` points showing `viewport_id`, with the kit's fonts.
    HeadlessWindow(HeadlessTextures& textures, int width, int height, bool dark = true, float pixels_per_point = 1.0f,
                   std::string viewport_id = "headless");
    ~HeadlessWindow();
    HeadlessWindow(const HeadlessWindow&) = delete;
    HeadlessWindow& operator=(const HeadlessWindow&) = delete;

    // One frame of `dt` seconds: `body` runs inside a root window covering the display.
    void frame(const std::function<void()>& body, FrameInput input = {}, double dt = 1.0 / 60.0);
    // The last frame's pixels (physical), then marks it presented.
    RgbaBitmap render();

    void set_dark(bool dark);
    ImGuiContext* context() const { return context_; }
    double now() const { return now_; }
    void advance_clock(double seconds) { now_ += seconds; }

private:
    HeadlessTextures& textures_;
    ImGuiContext* context_;
    ImTextureID font_texture_ = nullptr;
    int width_, height_;
    float ppp_;
    double now_ = 1000.0;
};

// Source-over of straight colours, for probes.
bool write_png_file(const std::string& path, const RgbaBitmap& image);

}  // namespace zelmot::test
