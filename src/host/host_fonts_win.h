// The window host's fonts: the kit's faces of Segoe UI and Segoe UI Bold from the Windows
// font folder, baked once per DPI into an atlas whose texture the renderer holds; every
// window on a monitor of that DPI shares it.
#pragma once

#include <d3d11.h>

#include <imgui.h>

#include <map>
#include <memory>
#include <string>

namespace zelmot {

class Renderer;

class FontAtlases {
public:
    explicit FontAtlases(Renderer& renderer);
    FontAtlases(const FontAtlases&) = delete;
    FontAtlases& operator=(const FontAtlases&) = delete;
    ~FontAtlases();

    // The atlas of a DPI, baked on first use.
    ImFontAtlas* atlas_for(UINT dpi);

private:
    struct Entry {
        std::unique_ptr<ImFontAtlas> atlas;
        ID3D11ShaderResourceView* texture = nullptr;
    };
    Renderer& renderer_;
    std::string regular_bytes_;  // empty: the toolkit's own font
    std::string bold_bytes_;     // empty: the regular face stands in
    std::map<UINT, Entry> atlases_;
};

}  // namespace zelmot
