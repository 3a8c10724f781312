#include "host/host_fonts_win.h"

#include <cstdio>
#include <utility>

#include "base/platform.h"
#include "host/host_renderer_win.h"

namespace zelmot {
namespace {

constexpr float kBaseFontSize = 16.0f;  // points

// Latin, Latin-1 (« » · ×), Cyrillic and the interface's punctuation (– — … №).
const ImWchar kGlyphRanges[] = {
    0x0020, 0x007E, 0x00A0, 0x00FF, 0x0400, 0x04FF, 0x2013, 0x2014, 0x2026, 0x2026, 0x2116, 0x2116, 0xFFFD, 0xFFFD, 0,
};

}  // namespace

FontAtlases::FontAtlases(Renderer& renderer) : renderer_(renderer) {
    if (auto windir = env_path("WINDIR")) {
        if (auto bytes = read_whole_file(*windir / "Fonts" / "segoeui.ttf")) font_bytes_ = std::move(*bytes);
    }
}

FontAtlases::~FontAtlases() {
    for (auto& [dpi, entry] : atlases_) {
        if (entry.texture) entry.texture->Release();
    }
}

ImFontAtlas* FontAtlases::atlas_for(UINT dpi) {
    auto it = atlases_.find(dpi);
    if (it != atlases_.end()) return it->second.atlas.get();
    Entry entry;
    entry.atlas = std::make_unique<ImFontAtlas>();
    const float pixels = kBaseFontSize * float(dpi) / 96.0f;
    ImFontConfig config;
    if (!font_bytes_.empty()) {
        config.FontDataOwnedByAtlas = false;
        std::snprintf(config.Name, sizeof(config.Name), "Segoe UI");
        entry.atlas->AddFontFromMemoryTTF(font_bytes_.data(), int(font_bytes_.size()), pixels, &config, kGlyphRanges);
    } else {
        config.SizePixels = pixels;
        entry.atlas->AddFontDefault(&config);
    }
    unsigned char* rgba = nullptr;
    int w = 0, h = 0;
    entry.atlas->GetTexDataAsRGBA32(&rgba, &w, &h);
    entry.texture = renderer_.create_texture(rgba, w, h);
    entry.atlas->SetTexID(reinterpret_cast<ImTextureID>(entry.texture));
    entry.atlas->ClearTexData();
    ImFontAtlas* raw = entry.atlas.get();
    atlases_.emplace(dpi, std::move(entry));
    return raw;
}

}  // namespace zelmot
