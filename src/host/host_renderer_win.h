// The renderer half of the window host: one D3D11 device and pipeline shared by every
// window, textures from straight RGBA pixels, and the drawing of a frame's draw data into a
// render target. It knows nothing of windows or input.
#pragma once

#include <d3d11.h>

#include <imgui.h>

#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "base/unique_handles_win.h"
#include "host/gui_textures.h"

namespace zelmot {

// Also the process's texture service while the host runs.
class Renderer final : public TextureService {
public:
    Renderer() = default;
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;
    ~Renderer() override;

    // The device (hardware, else WARP), the shaders and the fixed pipeline state.
    std::expected<void, std::string> create();

    ID3D11Device* device() const { return device_.get(); }

    // Straight RGBA in; null on failure.
    ID3D11ShaderResourceView* create_texture(const uint8_t* rgba, int width, int height);
    // Called once the frames that may have drawn the released textures were presented.
    void release_deferred_textures();

    // TextureService: released textures are kept until release_deferred_textures().
    ImTextureID create_texture(const RgbaBitmap& pixels) override;
    void release_texture(ImTextureID texture) override;
    int32_t max_texture_side() const override;

    // Clears the target and draws the draw data (premultiplied output).
    void render(ImDrawData* draw, ID3D11RenderTargetView* target, UINT width, UINT height, const float clear[4]);

private:
    bool ensure_buffers(int vertex_count, int index_count);

    UniqueCom<ID3D11Device> device_;
    UniqueCom<ID3D11DeviceContext> context_;
    UniqueCom<ID3D11VertexShader> vertex_shader_;
    UniqueCom<ID3D11PixelShader> pixel_shader_;
    UniqueCom<ID3D11InputLayout> input_layout_;
    UniqueCom<ID3D11Buffer> constants_, vertices_, indices_;
    UniqueCom<ID3D11BlendState> blend_;
    UniqueCom<ID3D11RasterizerState> raster_;
    UniqueCom<ID3D11DepthStencilState> depth_;
    UniqueCom<ID3D11SamplerState> sampler_;
    int vertex_capacity_ = 0, index_capacity_ = 0;
    std::vector<ID3D11ShaderResourceView*> released_;  // freed after the next present
};

}  // namespace zelmot
