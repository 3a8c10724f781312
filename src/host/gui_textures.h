// How GUI-layer code gets textures without knowing the renderer. The window host (D3D11 on
// Windows) or the headless test renderer installs one service for the process.
#pragma once

#include <imgui.h>

#include <cstdint>

#include "base/rgba_bitmap.h"

namespace zelmot {

class TextureService {
public:
    virtual ~TextureService() = default;
    // Uploads straight (not premultiplied) RGBA pixels; null when the upload failed.
    virtual ImTextureID create_texture(const RgbaBitmap& pixels) = 0;
    // Frees the texture once every frame that drew it has been presented.
    virtual void release_texture(ImTextureID texture) = 0;
    // The largest width and height a texture may have (the device's limit); GuiTexture::upload
    // shows a larger image from a copy scaled down to fit.
    virtual int32_t max_texture_side() const = 0;
};

// The process-wide service; null until a host installs one (draw code then skips images).
TextureService* gui_texture_service();
void set_gui_texture_service(TextureService* service);

}  // namespace zelmot
