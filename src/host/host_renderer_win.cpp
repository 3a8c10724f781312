// Index
// [SECTION] Device and pipeline
// [SECTION] Textures
// [SECTION] Draw data
#include "host/host_renderer_win.h"

#include <d3dcompiler.h>

#include <algorithm>
#include <cstring>

#include "base/error_text.h"

namespace zelmot {

namespace {

// The vertex stage turns points into clip space; the pixel stage tints the texture with the vertex
// colour and then multiplies the colour by its alpha. White at alpha 0.5 leaves as 0.5 in all four
// channels, which is what the blend state in create() expects.
constexpr char kShaderSource[] = R"(
cbuffer vertexBuffer : register(b0) { float4x4 ProjectionMatrix; };
struct VS_INPUT { float2 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct PS_INPUT { float4 pos : SV_POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
PS_INPUT vs_main(VS_INPUT input) {
    PS_INPUT output;
    output.pos = mul(ProjectionMatrix, float4(input.pos.xy, 0.f, 1.f));
    output.col = input.col;
    output.uv = input.uv;
    return output;
}
sampler sampler0;
Texture2D texture0;
float4 ps_main(PS_INPUT input) : SV_Target {
    float4 c = input.col * texture0.Sample(sampler0, input.uv);
    return float4(c.rgb * c.a, c.a);
}
)";

}  // namespace

// [SECTION] Device and pipeline ----------------------------------------------------------

Renderer::~Renderer() { release_deferred_textures(); }

std::expected<void, std::string> Renderer::create() {
    const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
    const UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
    HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, levels, 3,
                                   D3D11_SDK_VERSION, device_.put(), nullptr, context_.put());
    if (FAILED(hr)) {
        // No GPU device: the software rasteriser.
        hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, levels, 3, D3D11_SDK_VERSION,
                               device_.put(), nullptr, context_.put());
    }
    if (FAILED(hr)) return std::unexpected("Direct3D 11: " + hresult_text(uint32_t(hr)));

    UniqueCom<ID3DBlob> vs, ps, errors;
    hr = D3DCompile(kShaderSource, sizeof(kShaderSource) - 1, nullptr, nullptr, nullptr, "vs_main", "vs_4_0", 0,
                    0, vs.put(), errors.put());
    if (FAILED(hr)) return std::unexpected("vertex shader: " + hresult_text(uint32_t(hr)));
    hr = D3DCompile(kShaderSource, sizeof(kShaderSource) - 1, nullptr, nullptr, nullptr, "ps_main", "ps_4_0", 0,
                    0, ps.put(), errors.put());
    if (FAILED(hr)) return std::unexpected("pixel shader: " + hresult_text(uint32_t(hr)));
    if (FAILED(device_->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr,
                                           vertex_shader_.put())) ||
        FAILED(device_->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, pixel_shader_.put()))) {
        return std::unexpected("Direct3D 11: shaders");
    }
    const D3D11_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, pos), D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, uv), D3D11_INPUT_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col), D3D11_INPUT_PER_VERTEX_DATA, 0},
    };
    if (FAILED(
            device_->CreateInputLayout(layout, 3, vs->GetBufferPointer(), vs->GetBufferSize(), input_layout_.put()))) {
        return std::unexpected("Direct3D 11: input layout");
    }
    D3D11_BUFFER_DESC cb{};
    cb.ByteWidth = 64;
    cb.Usage = D3D11_USAGE_DYNAMIC;
    cb.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
    cb.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
    if (FAILED(device_->CreateBuffer(&cb, nullptr, constants_.put()))) return std::unexpected("Direct3D 11: buffer");

    // Premultiplied output, so that composition swap chains blend correctly.
    D3D11_BLEND_DESC blend{};
    blend.RenderTarget[0].BlendEnable = TRUE;
    blend.RenderTarget[0].SrcBlend = D3D11_BLEND_ONE;
    blend.RenderTarget[0].DestBlend = D3D11_BLEND_INV_SRC_ALPHA;
    blend.RenderTarget[0].BlendOp = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].SrcBlendAlpha = D3D11_BLEND_ONE;
    blend.RenderTarget[0].DestBlendAlpha = D3D11_BLEND_INV_SRC_ALPHA;
    blend.RenderTarget[0].BlendOpAlpha = D3D11_BLEND_OP_ADD;
    blend.RenderTarget[0].RenderTargetWriteMask = D3D11_COLOR_WRITE_ENABLE_ALL;
    device_->CreateBlendState(&blend, blend_.put());
    D3D11_RASTERIZER_DESC raster{};
    raster.FillMode = D3D11_FILL_SOLID;
    raster.CullMode = D3D11_CULL_NONE;
    raster.ScissorEnable = TRUE;
    raster.DepthClipEnable = TRUE;
    device_->CreateRasterizerState(&raster, raster_.put());
    D3D11_DEPTH_STENCIL_DESC depth{};
    depth.DepthFunc = D3D11_COMPARISON_ALWAYS;
    depth.StencilEnable = FALSE;
    device_->CreateDepthStencilState(&depth, depth_.put());
    // Clamping: images drawn edge to edge must not pick up the opposite border.
    D3D11_SAMPLER_DESC sampler{};
    sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
    sampler.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
    device_->CreateSamplerState(&sampler, sampler_.put());
    if (!blend_ || !raster_ || !depth_ || !sampler_) return std::unexpected("Direct3D 11: pipeline state");
    return {};
}

// [SECTION] Textures ---------------------------------------------------------------------

ID3D11ShaderResourceView* Renderer::create_texture(const uint8_t* rgba, int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    D3D11_TEXTURE2D_DESC desc{};
    desc.Width = UINT(width);
    desc.Height = UINT(height);
    desc.MipLevels = 1;
    desc.ArraySize = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Usage = D3D11_USAGE_DEFAULT;
    desc.BindFlags = D3D11_BIND_SHADER_RESOURCE;
    D3D11_SUBRESOURCE_DATA data{rgba, UINT(width) * 4, 0};
    UniqueCom<ID3D11Texture2D> texture;
    if (FAILED(device_->CreateTexture2D(&desc, &data, texture.put()))) return nullptr;
    ID3D11ShaderResourceView* view = nullptr;
    D3D11_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.Format = desc.Format;
    srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
    srv.Texture2D.MipLevels = 1;
    if (FAILED(device_->CreateShaderResourceView(texture.get(), &srv, &view))) return nullptr;
    return view;
}

int32_t Renderer::max_texture_side() const {
    // What each feature level guarantees for a 2-D texture's width and height.
    constexpr int32_t kLevel11 = 16384, kLevel10 = 8192;
    if (!device_) return kLevel10;
    return device_->GetFeatureLevel() >= D3D_FEATURE_LEVEL_11_0 ? kLevel11 : kLevel10;
}

ImTextureID Renderer::create_texture(const RgbaBitmap& pixels) {
    if (pixels.empty()) return nullptr;
    // The texture id is the view pointer itself, which render() casts back.
    return reinterpret_cast<ImTextureID>(create_texture(pixels.pixels.data(), pixels.width, pixels.height));
}

// Only queues the view, because draw data already built may still name it. A texture must be
// passed in once, as each entry in the queue gives up one reference.
void Renderer::release_texture(ImTextureID texture) {
    if (texture) released_.push_back(reinterpret_cast<ID3D11ShaderResourceView*>(texture));
}

// To be called when no pending draw data names the queued views any more; the destructor calls it
// for what is left. Clearing the list keeps a view from being released twice.
void Renderer::release_deferred_textures() {
    for (ID3D11ShaderResourceView* view : released_) view->Release();
    released_.clear();
}

// [SECTION] Draw data --------------------------------------------------------------------

void Renderer::render(ImDrawData* draw, ID3D11RenderTargetView* target, UINT width, UINT height, const float clear[4]) {
    context_->OMSetRenderTargets(1, &target, nullptr);
    context_->ClearRenderTargetView(target, clear);
    if (!draw || draw->TotalVtxCount == 0) return;
    if (!ensure_buffers(draw->TotalVtxCount, draw->TotalIdxCount)) return;

    D3D11_MAPPED_SUBRESOURCE vmap{}, imap{};
    if (FAILED(context_->Map(vertices_.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &vmap))) return;
    if (FAILED(context_->Map(indices_.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &imap))) {
        context_->Unmap(vertices_.get(), 0);
        return;
    }
    auto* vdst = static_cast<ImDrawVert*>(vmap.pData);
    auto* idst = static_cast<ImDrawIdx*>(imap.pData);
    for (int n = 0; n < draw->CmdListsCount; ++n) {
        const ImDrawList* list = draw->CmdLists[n];
        std::copy_n(list->VtxBuffer.Data, list->VtxBuffer.Size, vdst);
        std::copy_n(list->IdxBuffer.Data, list->IdxBuffer.Size, idst);
        vdst += list->VtxBuffer.Size;
        idst += list->IdxBuffer.Size;
    }
    context_->Unmap(vertices_.get(), 0);
    context_->Unmap(indices_.get(), 0);

    D3D11_MAPPED_SUBRESOURCE cmap{};
    if (FAILED(context_->Map(constants_.get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &cmap))) return;
    const float l = draw->DisplayPos.x, r = draw->DisplayPos.x + draw->DisplaySize.x;
    const float t = draw->DisplayPos.y, b = draw->DisplayPos.y + draw->DisplaySize.y;
    const float mvp[4][4] = {
        {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
        {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
        {0.0f, 0.0f, 0.5f, 0.0f},
        {(r + l) / (l - r), (t + b) / (b - t), 0.5f, 1.0f},
    };
    std::memcpy(cmap.pData, mvp, sizeof(mvp));
    context_->Unmap(constants_.get(), 0);

    D3D11_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
    context_->RSSetViewports(1, &viewport);
    const UINT stride = sizeof(ImDrawVert), offset = 0;
    ID3D11Buffer* vb = vertices_.get();
    context_->IASetInputLayout(input_layout_.get());
    context_->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
    context_->IASetIndexBuffer(indices_.get(), sizeof(ImDrawIdx) == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT, 0);
    context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    context_->VSSetShader(vertex_shader_.get(), nullptr, 0);
    ID3D11Buffer* cbuf = constants_.get();
    context_->VSSetConstantBuffers(0, 1, &cbuf);
    context_->PSSetShader(pixel_shader_.get(), nullptr, 0);
    ID3D11SamplerState* samp = sampler_.get();
    context_->PSSetSamplers(0, 1, &samp);
    const float factor[4] = {0, 0, 0, 0};
    context_->OMSetBlendState(blend_.get(), factor, 0xffffffff);
    context_->OMSetDepthStencilState(depth_.get(), 0);
    context_->RSSetState(raster_.get());

    const ImVec2 clip_off = draw->DisplayPos, clip_scale = draw->FramebufferScale;
    int vtx_base = 0, idx_base = 0;
    for (int n = 0; n < draw->CmdListsCount; ++n) {
        const ImDrawList* list = draw->CmdLists[n];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) {
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - clip_off.x) * clip_scale.x;
            const float y0 = (cmd.ClipRect.y - clip_off.y) * clip_scale.y;
            const float x1 = (cmd.ClipRect.z - clip_off.x) * clip_scale.x;
            const float y1 = (cmd.ClipRect.w - clip_off.y) * clip_scale.y;
            if (x1 <= x0 || y1 <= y0) continue;
            const D3D11_RECT scissor{LONG(x0), LONG(y0), LONG(x1), LONG(y1)};
            context_->RSSetScissorRects(1, &scissor);
            auto* view = reinterpret_cast<ID3D11ShaderResourceView*>(cmd.GetTexID());
            context_->PSSetShaderResources(0, 1, &view);
            context_->DrawIndexed(cmd.ElemCount, cmd.IdxOffset + UINT(idx_base), INT(cmd.VtxOffset) + vtx_base);
        }
        vtx_base += list->VtxBuffer.Size;
        idx_base += list->IdxBuffer.Size;
    }
}

bool Renderer::ensure_buffers(int vertex_count, int index_count) {
    if (!vertices_ || vertex_capacity_ < vertex_count) {
        vertices_.reset();
        vertex_capacity_ = vertex_count + 5000;
        D3D11_BUFFER_DESC desc{};
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.ByteWidth = UINT(vertex_capacity_) * sizeof(ImDrawVert);
        desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        if (FAILED(device_->CreateBuffer(&desc, nullptr, vertices_.put()))) return false;
    }
    if (!indices_ || index_capacity_ < index_count) {
        indices_.reset();
        index_capacity_ = index_count + 10000;
        D3D11_BUFFER_DESC desc{};
        desc.Usage = D3D11_USAGE_DYNAMIC;
        desc.ByteWidth = UINT(index_capacity_) * sizeof(ImDrawIdx);
        desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
        desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        if (FAILED(device_->CreateBuffer(&desc, nullptr, indices_.put()))) return false;
    }
    return true;
}

}  // namespace zelmot
