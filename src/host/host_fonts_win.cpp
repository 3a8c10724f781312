/*
 * Reads the two font files once and keeps their bytes, because each DPI not seen before bakes its
 * own atlas from them. A map entry holds the atlas together with one reference to its texture, and
 * the destructor gives up both.
 */
#include "host/host_fonts_win.h"

#include <utility>

#include "base/platform.h"
#include "host/font_atlas.h"
#include "host/host_renderer_win.h"

namespace zelmot {

FontAtlases::FontAtlases(Renderer& renderer) : renderer_(renderer) {
    if (auto windir = env_path("WINDIR")) {
        const std::filesystem::path fonts = *windir / "Fonts";
        if (auto bytes = read_whole_file(fonts / "segoeui.ttf")) regular_bytes_ = std::move(*bytes);
        if (auto bytes = read_whole_file(fonts / "segoeuib.ttf")) bold_bytes_ = std::move(*bytes);
    }
}

FontAtlases::~FontAtlases() {
    for (auto& [dpi, entry] : atlases_) {
        // The kit forgets the atlas while its pointer is still valid; the map frees it afterwards.
        forget_kit_atlas(entry.atlas.get());
        if (entry.texture) entry.texture->Release();
    }
}

ImFontAtlas* FontAtlases::atlas_for(UINT dpi) {
    auto it = atlases_.find(dpi);
    if (it != atlases_.end()) return it->second.atlas.get();
    Entry entry;
    entry.atlas = std::make_unique<ImFontAtlas>();
    // The same faces and sizes as the headless windows of the look tests.
    build_kit_atlas(*entry.atlas, {regular_bytes_, bold_bytes_}, float(dpi) / 96.0f);
    unsigned char* rgba = nullptr;
    int w = 0, h = 0;
    entry.atlas->GetTexDataAsRGBA32(&rgba, &w, &h);
    entry.texture = renderer_.create_texture(rgba, w, h);
    entry.atlas->SetTexID(reinterpret_cast<ImTextureID>(entry.texture));
    // Only after the upload: this frees the pixels that rgba points to.
    entry.atlas->ClearTexData();
    // Moving the entry into the map leaves the heap-allocated atlas at this address.
    ImFontAtlas* raw = entry.atlas.get();
    atlases_.emplace(dpi, std::move(entry));
    return raw;
}

}  // namespace zelmot
