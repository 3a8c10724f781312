/*
 * Runs Dear ImGui without a real window or graphics device and draws its output in software, so
 * that tests can examine pixels. HeadlessTextures installs itself as the texture service and keeps
 * textures as bitmaps. A HeadlessWindow owns a context with its own font atlas: frame() runs a
 * body and leaves draw data behind, and render() turns the latest draw data into a bitmap triangle
 * by triangle. The textures object must outlive its windows. Textures released in the meantime
 * stay readable until render() has drawn.
 */
#include "support/headless_gui.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "host/gui_store.h"
#include "chrome/look_kit.h"
#include "base/image_codecs.h"
#include "base/platform.h"
#include "base/text_encoding.h"
#include "main/app_icon.h"

namespace zelmot::test {

namespace {

// The kit's two faces, read once: DejaVu Sans and DejaVu Sans Bold natively; under Wine the
// test bed installs them as the system's Segoe UI and Segoe UI Bold.
struct FontBytes {
    // A font that cannot be read becomes an empty string, which the assertion in the
    // HeadlessWindow constructor then reports.
    std::string regular, bold;
    FontBytes() {
#ifdef _WIN32
        const std::optional<std::filesystem::path> windir = env_path("WINDIR");
        const std::filesystem::path fonts = (windir ? *windir : std::filesystem::path("C:\\windows")) / "Fonts";
        regular = read_whole_file(fonts / "segoeui.ttf").value_or("");
        bold = read_whole_file(fonts / "segoeuib.ttf").value_or("");
#else
        regular = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").value_or("");
        bold = read_whole_file("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf").value_or("");
#endif
    }
};

KitFontFiles kit_font_files() {
    static const FontBytes bytes;  // for the whole run: atlases keep pointing into them
    return {bytes.regular, bytes.bold};
}

struct Rgbaf {
    float r, g, b, a;
};

// Red sits in the lowest byte and alpha in the highest: 0xFF0000FF gives r = 1, g = 0, b = 0, a =
// 1.
Rgbaf unpack(ImU32 c) {
    return {float(c & 0xFF) / 255.0f, float((c >> 8) & 0xFF) / 255.0f, float((c >> 16) & 0xFF) / 255.0f, float(c >> 24) / 255.0f};
}

// Bilinear, clamped at the edges: what the renderer's sampler does.
Rgbaf sample(const RgbaBitmap& t, float u, float v) {
    // Texel centres lie at halves, hence the shift. With a width of 4, u = 0.5 gives x = 1.5, an
    // even mix of texels 1 and 2.
    float x = u * float(t.width) - 0.5f, y = v * float(t.height) - 0.5f;
    // Uses floor because a cast rounds towards zero: u = 0 gives x = -0.5, which must become texel
    // -1 with fx = 0.5, not texel 0 with a negative fraction.
    int x0 = int(std::floor(x)), y0 = int(std::floor(y));
    float fx = x - float(x0), fy = y - float(y0);
    auto at = [&](int px, int py) {
        px = std::clamp(px, 0, t.width - 1);
        py = std::clamp(py, 0, t.height - 1);
        const uint8_t* p = t.row(py) + size_t(px) * 4;
        return Rgbaf{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
    };
    Rgbaf a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    auto mix = [&](float pa, float pb, float pc, float pd) {
        return (pa * (1 - fx) + pb * fx) * (1 - fy) + (pc * (1 - fx) + pd * fx) * fy;
    };
    return {mix(a.r, b.r, c.r, d.r), mix(a.g, b.g, c.g, d.g), mix(a.b, b.b, c.b, d.b), mix(a.a, b.a, c.a, d.a)};
}

// Colours stay floats until render() rounds them once, so many translucent layers do not add up
// rounding errors.
struct Target {
    int width, height;
    std::vector<float> rgb;  // opaque canvas
};

// Mixes by straight alpha: white at 0.25 over black gives 0.25, and the same again gives 0.4375.
// The point is not checked here; raster_triangle keeps it inside the canvas.
void blend(Target& t, int x, int y, Rgbaf c) {
    float* p = &t.rgb[(size_t(y) * size_t(t.width) + size_t(x)) * 3];
    p[0] = c.r * c.a + p[0] * (1 - c.a);
    p[1] = c.g * c.a + p[1] * (1 - c.a);
    p[2] = c.b * c.a + p[2] * (1 - c.a);
}

// Edge functions with a top-left rule, so triangles sharing an edge cover each pixel once.
void raster_triangle(Target& t, const ImDrawVert* v[3], float scale, const RgbaBitmap* tex, ImVec4 clip) {
    float x[3], y[3];
    for (int i = 0; i < 3; ++i) {
        x[i] = v[i]->pos.x * scale;
        y[i] = v[i]->pos.y * scale;
    }
    // Twice the signed area. Zero means the corners lie on one line; such a triangle covers
    // nothing and would cause a division by zero below.
    float area = (x[1] - x[0]) * (y[2] - y[0]) - (y[1] - y[0]) * (x[2] - x[0]);
    if (area == 0) return;
    int order[3] = {0, 1, 2};
    if (area < 0) {
        // Swapping two corners reverses the winding, so one inside test serves both directions.
        // Colours and texture coordinates are read through the same order and stay with their
        // corners.
        std::swap(order[1], order[2]);
        area = -area;
    }
    float X[3] = {x[order[0]], x[order[1]], x[order[2]]}, Y[3] = {y[order[0]], y[order[1]], y[order[2]]};
    const ImDrawVert* V[3] = {v[order[0]], v[order[1]], v[order[2]]};
    // The box is rounded outwards and cut to the clip rectangle, then to the canvas; the exact
    // tests follow for each pixel centre.
    int minx = std::max(int(std::floor(std::min({X[0], X[1], X[2]}))), int(std::floor(clip.x)));
    int maxx = std::min(int(std::ceil(std::max({X[0], X[1], X[2]}))), int(std::ceil(clip.z)));
    int miny = std::max(int(std::floor(std::min({Y[0], Y[1], Y[2]}))), int(std::floor(clip.y)));
    int maxy = std::min(int(std::ceil(std::max({Y[0], Y[1], Y[2]}))), int(std::ceil(clip.w)));
    minx = std::max(minx, 0);
    miny = std::max(miny, 0);
    maxx = std::min(maxx, t.width);
    maxy = std::min(maxy, t.height);
    Rgbaf col[3] = {unpack(V[0]->col), unpack(V[1]->col), unpack(V[2]->col)};
    auto top_left = [&](int a, int b) {
        float dx = X[b] - X[a], dy = Y[b] - Y[a];
        // With y growing downwards and a positive area, an edge that runs up is a left edge, and a
        // level edge that runs right is a top one.
        return (dy < 0) || (dy == 0 && dx > 0);
    };
    bool tl[3] = {top_left(1, 2), top_left(2, 0), top_left(0, 1)};
    for (int py = miny; py < maxy; ++py) {
        float cy = float(py) + 0.5f;
        if (cy < clip.y || cy >= clip.w) continue;
        for (int px = minx; px < maxx; ++px) {
            float cx = float(px) + 0.5f;
            // The range is half open, so two clip rectangles that touch never both draw the same
            // pixel.
            if (cx < clip.x || cx >= clip.z) continue;
            float w[3];
            bool inside = true;
            for (int e = 0; e < 3; ++e) {
                int a = (e + 1) % 3, b = (e + 2) % 3;
                // Twice the area between the pixel centre and the edge opposite corner e. The
                // three values add up to area, so the divided weights add up to 1, and at corner 0
                // itself the weights are 1, 0, 0.
                w[e] = (X[b] - X[a]) * (cy - Y[a]) - (Y[b] - Y[a]) * (cx - X[a]);
                // A centre exactly on a shared edge counts for one of the two triangles only;
                // drawn by both, a translucent shape would show a seam.
                if (w[e] < 0 || (w[e] == 0 && !tl[e])) {
                    inside = false;
                    break;
                }
            }
            if (!inside) continue;
            float l0 = w[0] / area, l1 = w[1] / area, l2 = w[2] / area;
            Rgbaf c{col[0].r * l0 + col[1].r * l1 + col[2].r * l2, col[0].g * l0 + col[1].g * l1 + col[2].g * l2,
                    col[0].b * l0 + col[1].b * l1 + col[2].b * l2, col[0].a * l0 + col[1].a * l1 + col[2].a * l2};
            if (tex) {
                float u = V[0]->uv.x * l0 + V[1]->uv.x * l1 + V[2]->uv.x * l2;
                float vv = V[0]->uv.y * l0 + V[1]->uv.y * l1 + V[2]->uv.y * l2;
                Rgbaf s = sample(*tex, u, vv);
                // The texture scales the vertex colour, alpha included; without a texture the
                // vertex colour is used as it is.
                c = {c.r * s.r, c.g * s.g, c.b * s.b, c.a * s.a};
            }
            if (c.a > 0) blend(t, px, py, c);
        }
    }
}

}  // namespace

// [SECTION] Textures

HeadlessTextures::HeadlessTextures() : previous_(gui_texture_service()) {
    gui_memory().clear();
    set_gui_texture_service(this);
}

HeadlessTextures::~HeadlessTextures() {
    // Done while this object is still the installed service, so a texture released by the clearing
    // comes here and not to the previous service.
    gui_memory().clear();
    set_gui_texture_service(previous_);
}

ImTextureID HeadlessTextures::create_texture(const RgbaBitmap& pixels) {
    // As a device does, a texture larger than its limit fails.
    if (pixels.empty() || pixels.width > max_side_ || pixels.height > max_side_) return nullptr;
    // The counter only moves forward, so a released id is not given to a later texture.
    uintptr_t id = next_++;
    textures_[id] = pixels;
    ++created_;
    return reinterpret_cast<ImTextureID>(id);
}

// Only noted here: draw data already built may still name the texture, so its pixels stay until
// presented().
void HeadlessTextures::release_texture(ImTextureID texture) { released_.push_back(reinterpret_cast<uintptr_t>(texture)); }

const RgbaBitmap* HeadlessTextures::find(ImTextureID texture) const {
    auto it = textures_.find(reinterpret_cast<uintptr_t>(texture));
    return it == textures_.end() ? nullptr : &it->second;
}

void HeadlessTextures::presented() {
    for (uintptr_t id : released_) textures_.erase(id);
    released_.clear();
}

// [SECTION] Window

HeadlessWindow::HeadlessWindow(HeadlessTextures& textures, int width, int height, bool dark, float pixels_per_point,
                               std::string viewport_id)
    : textures_(textures), width_(width), height_(height), ppp_(pixels_per_point) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    context_ = ImGui::CreateContext();
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    // Keeps ImGui from reading or writing a layout file, which would carry state from one run to
    // the next.
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(ppp_, ppp_);
    const KitFontFiles files = kit_font_files();
    assert(!files.regular.empty() && !files.bold.empty() && "DejaVu Sans and its bold face are needed for the look tests");
    build_kit_atlas(*io.Fonts, files, ppp_);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    RgbaBitmap atlas(w, h);
    std::copy(pixels, pixels + size_t(w) * size_t(h) * 4, atlas.pixels.begin());
    font_texture_ = textures_.create_texture(atlas);
    io.Fonts->SetTexID(font_texture_);
    // The logo comes from the embedded icon, as the program installs it.
    set_app_icon_source(load_app_icon);
    WindowLook& look = window_look();
    look.dark = dark;
    look.pixels_per_point = ppp_;
    look.viewport_id = std::move(viewport_id);
    if (previous) ImGui::SetCurrentContext(previous);
}

HeadlessWindow::~HeadlessWindow() {
    forget_gui_context(context_);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(context_);
    // Needs the atlas of this context, so it comes before DestroyContext, which frees that atlas.
    forget_kit_atlas(ImGui::GetIO().Fonts);
    textures_.release_texture(font_texture_);
    ImGui::DestroyContext(context_);
    if (previous != context_) ImGui::SetCurrentContext(previous);
    // The clock installed by frame() refers to this object and must not stay behind. Another
    // window is not harmed, as its next frame() installs its own clock.
    set_gui_clock(nullptr);
}

void HeadlessWindow::set_dark(bool dark) {
    ImGui::SetCurrentContext(context_);
    window_look().dark = dark;
}

void HeadlessWindow::frame(const std::function<void()>& body, FrameInput input, double dt) {
    ImGui::SetCurrentContext(context_);
    now_ += dt;
    set_gui_clock([this] { return now_; });
    ImGuiIO& io = ImGui::GetIO();
    // ImGui requires a positive step after the first frame, so dt must not be 0.
    io.DeltaTime = float(dt);
    io.MousePos = input.mouse;
    io.MouseDown[0] = input.mouse_down;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
    ImGui::Begin("root", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoBringToFrontOnFocus);
    ImGui::PopStyleVar(2);
    body();
    ImGui::End();
    ImGui::Render();
}

RgbaBitmap HeadlessWindow::render() {
    ImGui::SetCurrentContext(context_);
    // The size is rounded to whole pixels: 101 points at 1.5 pixels per point give 152.
    const int pw = int(std::lround(width_ * ppp_)), ph = int(std::lround(height_ * ppp_));
    Target t{pw, ph, std::vector<float>(size_t(pw) * size_t(ph) * 3, 0.0f)};
    ImDrawData* data = ImGui::GetDrawData();
    // Before the first frame() there is no draw data, and the result is a black image.
    for (int n = 0; data && n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue;
            ImVec4 clip{cmd.ClipRect.x * ppp_, cmd.ClipRect.y * ppp_, cmd.ClipRect.z * ppp_, cmd.ClipRect.w * ppp_};
            const RgbaBitmap* tex = textures_.find(cmd.TextureId);
            for (unsigned i = 0; i + 2 < cmd.ElemCount; i += 3) {
                const ImDrawVert* v[3];
                // Indices count from the vertex offset of their command, so the offset is added
                // before the lookup.
                for (int k = 0; k < 3; ++k) v[k] = &list->VtxBuffer[int(cmd.VtxOffset + list->IdxBuffer[int(cmd.IdxOffset + i + unsigned(k))])];
                raster_triangle(t, v, ppp_, tex, clip);
            }
        }
    }
    RgbaBitmap out(pw, ph);
    for (size_t i = 0, j = 0; i < t.rgb.size(); i += 3, j += 4) {
        // Adding 0.5 before floor rounds to the nearest value: 0.5 becomes 128.
        for (int c = 0; c < 3; ++c) out.pixels[j + size_t(c)] = uint8_t(std::clamp(std::floor(t.rgb[i + size_t(c)] * 255.0f + 0.5f), 0.0f, 255.0f));
        out.pixels[j + 3] = 255;
    }
    textures_.presented();
    return out;
}

// Returns false when the file cannot be opened or written; an image that cannot be encoded throws
// from value() instead.
bool write_png_file(const std::string& path, const RgbaBitmap& image) {
    std::vector<uint8_t> png = encode_png(image).value();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

}  // namespace zelmot::test
