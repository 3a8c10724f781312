// Index
// [SECTION] Renderer: one D3D11 device and pipeline for every window
// [SECTION] Fonts: one atlas per DPI
// [SECTION] Windows: native window, swap chain and ImGui context
// [SECTION] Win32 glue: input, cursors, DPI, close requests
// [SECTION] Host: frames, window commands, repaint requests, the loop
#include "host/gui_host_win.h"

#include <windows.h>
#include <windowsx.h>
#include <d3d11.h>
#include <d3dcompiler.h>
#include <dcomp.h>
#include <dwmapi.h>
#include <dxgi1_2.h>
#include <shellscalingapi.h>
#include <wrl/client.h>

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <chrono>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "host/gui_store.h"
#include "host/gui_textures.h"
#include "base/error_text.h"
#include "base/platform.h"
#include "base/text_encoding.h"

namespace zelmot {

using Microsoft::WRL::ComPtr;

namespace {

constexpr wchar_t kWindowClass[] = L"ZelmotGuiWindow";
constexpr float kBaseFontSize = 16.0f;  // points
constexpr UINT kWakeMessage = WM_APP + 1;
constexpr std::chrono::milliseconds kCaretBlink{500};
constexpr std::chrono::milliseconds kAnimationFrame{16};

using Clock = std::chrono::steady_clock;

// [SECTION] Renderer ---------------------------------------------------------------------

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

class Renderer {
public:
    std::expected<void, std::string> create() {
        const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
        const UINT flags = D3D11_CREATE_DEVICE_BGRA_SUPPORT;
        HRESULT hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, flags, levels, 3,
                                       D3D11_SDK_VERSION, &device_, nullptr, &context_);
        if (FAILED(hr)) {
            // No GPU device: the software rasteriser.
            hr = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, flags, levels, 3, D3D11_SDK_VERSION,
                                   &device_, nullptr, &context_);
        }
        if (FAILED(hr)) return std::unexpected("Direct3D 11: " + hresult_text(uint32_t(hr)));

        ComPtr<ID3DBlob> vs, ps, errors;
        hr = D3DCompile(kShaderSource, sizeof(kShaderSource) - 1, nullptr, nullptr, nullptr, "vs_main", "vs_4_0", 0,
                        0, &vs, &errors);
        if (FAILED(hr)) return std::unexpected("vertex shader: " + hresult_text(uint32_t(hr)));
        hr = D3DCompile(kShaderSource, sizeof(kShaderSource) - 1, nullptr, nullptr, nullptr, "ps_main", "ps_4_0", 0,
                        0, &ps, &errors);
        if (FAILED(hr)) return std::unexpected("pixel shader: " + hresult_text(uint32_t(hr)));
        if (FAILED(device_->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &vertex_shader_)) ||
            FAILED(device_->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &pixel_shader_))) {
            return std::unexpected("Direct3D 11: shaders");
        }
        const D3D11_INPUT_ELEMENT_DESC layout[] = {
            {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, pos), D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(ImDrawVert, uv), D3D11_INPUT_PER_VERTEX_DATA, 0},
            {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(ImDrawVert, col), D3D11_INPUT_PER_VERTEX_DATA, 0},
        };
        if (FAILED(device_->CreateInputLayout(layout, 3, vs->GetBufferPointer(), vs->GetBufferSize(), &input_layout_))) {
            return std::unexpected("Direct3D 11: input layout");
        }
        D3D11_BUFFER_DESC cb{};
        cb.ByteWidth = 64;
        cb.Usage = D3D11_USAGE_DYNAMIC;
        cb.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
        cb.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
        if (FAILED(device_->CreateBuffer(&cb, nullptr, &constants_))) return std::unexpected("Direct3D 11: buffer");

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
        device_->CreateBlendState(&blend, &blend_);
        D3D11_RASTERIZER_DESC raster{};
        raster.FillMode = D3D11_FILL_SOLID;
        raster.CullMode = D3D11_CULL_NONE;
        raster.ScissorEnable = TRUE;
        raster.DepthClipEnable = TRUE;
        device_->CreateRasterizerState(&raster, &raster_);
        D3D11_DEPTH_STENCIL_DESC depth{};
        depth.DepthFunc = D3D11_COMPARISON_ALWAYS;
        depth.StencilEnable = FALSE;
        device_->CreateDepthStencilState(&depth, &depth_);
        // Clamping: images drawn edge to edge must not pick up the opposite border.
        D3D11_SAMPLER_DESC sampler{};
        sampler.Filter = D3D11_FILTER_MIN_MAG_MIP_LINEAR;
        sampler.AddressU = sampler.AddressV = sampler.AddressW = D3D11_TEXTURE_ADDRESS_CLAMP;
        sampler.ComparisonFunc = D3D11_COMPARISON_ALWAYS;
        device_->CreateSamplerState(&sampler, &sampler_);
        if (!blend_ || !raster_ || !depth_ || !sampler_) return std::unexpected("Direct3D 11: pipeline state");
        return {};
    }

    ID3D11Device* device() const { return device_.Get(); }

    // Straight RGBA in; null on failure.
    ID3D11ShaderResourceView* create_texture(const uint8_t* rgba, int width, int height) {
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
        ComPtr<ID3D11Texture2D> texture;
        if (FAILED(device_->CreateTexture2D(&desc, &data, &texture))) return nullptr;
        ID3D11ShaderResourceView* view = nullptr;
        D3D11_SHADER_RESOURCE_VIEW_DESC srv{};
        srv.Format = desc.Format;
        srv.ViewDimension = D3D11_SRV_DIMENSION_TEXTURE2D;
        srv.Texture2D.MipLevels = 1;
        if (FAILED(device_->CreateShaderResourceView(texture.Get(), &srv, &view))) return nullptr;
        return view;
    }

    void render(ImDrawData* draw, ID3D11RenderTargetView* target, UINT width, UINT height, const float clear[4]) {
        context_->OMSetRenderTargets(1, &target, nullptr);
        context_->ClearRenderTargetView(target, clear);
        if (!draw || draw->TotalVtxCount == 0) return;
        if (!ensure_buffers(draw->TotalVtxCount, draw->TotalIdxCount)) return;

        D3D11_MAPPED_SUBRESOURCE vmap{}, imap{};
        if (FAILED(context_->Map(vertices_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &vmap))) return;
        if (FAILED(context_->Map(indices_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &imap))) {
            context_->Unmap(vertices_.Get(), 0);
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
        context_->Unmap(vertices_.Get(), 0);
        context_->Unmap(indices_.Get(), 0);

        D3D11_MAPPED_SUBRESOURCE cmap{};
        if (FAILED(context_->Map(constants_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &cmap))) return;
        const float l = draw->DisplayPos.x, r = draw->DisplayPos.x + draw->DisplaySize.x;
        const float t = draw->DisplayPos.y, b = draw->DisplayPos.y + draw->DisplaySize.y;
        const float mvp[4][4] = {
            {2.0f / (r - l), 0.0f, 0.0f, 0.0f},
            {0.0f, 2.0f / (t - b), 0.0f, 0.0f},
            {0.0f, 0.0f, 0.5f, 0.0f},
            {(r + l) / (l - r), (t + b) / (b - t), 0.5f, 1.0f},
        };
        std::memcpy(cmap.pData, mvp, sizeof(mvp));
        context_->Unmap(constants_.Get(), 0);

        D3D11_VIEWPORT viewport{0, 0, float(width), float(height), 0, 1};
        context_->RSSetViewports(1, &viewport);
        const UINT stride = sizeof(ImDrawVert), offset = 0;
        ID3D11Buffer* vb = vertices_.Get();
        context_->IASetInputLayout(input_layout_.Get());
        context_->IASetVertexBuffers(0, 1, &vb, &stride, &offset);
        context_->IASetIndexBuffer(indices_.Get(), sizeof(ImDrawIdx) == 2 ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT, 0);
        context_->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        context_->VSSetShader(vertex_shader_.Get(), nullptr, 0);
        ID3D11Buffer* cbuf = constants_.Get();
        context_->VSSetConstantBuffers(0, 1, &cbuf);
        context_->PSSetShader(pixel_shader_.Get(), nullptr, 0);
        ID3D11SamplerState* samp = sampler_.Get();
        context_->PSSetSamplers(0, 1, &samp);
        const float factor[4] = {0, 0, 0, 0};
        context_->OMSetBlendState(blend_.Get(), factor, 0xffffffff);
        context_->OMSetDepthStencilState(depth_.Get(), 0);
        context_->RSSetState(raster_.Get());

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

private:
    bool ensure_buffers(int vertex_count, int index_count) {
        if (!vertices_ || vertex_capacity_ < vertex_count) {
            vertices_.Reset();
            vertex_capacity_ = vertex_count + 5000;
            D3D11_BUFFER_DESC desc{};
            desc.Usage = D3D11_USAGE_DYNAMIC;
            desc.ByteWidth = UINT(vertex_capacity_) * sizeof(ImDrawVert);
            desc.BindFlags = D3D11_BIND_VERTEX_BUFFER;
            desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
            if (FAILED(device_->CreateBuffer(&desc, nullptr, &vertices_))) return false;
        }
        if (!indices_ || index_capacity_ < index_count) {
            indices_.Reset();
            index_capacity_ = index_count + 10000;
            D3D11_BUFFER_DESC desc{};
            desc.Usage = D3D11_USAGE_DYNAMIC;
            desc.ByteWidth = UINT(index_capacity_) * sizeof(ImDrawIdx);
            desc.BindFlags = D3D11_BIND_INDEX_BUFFER;
            desc.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
            if (FAILED(device_->CreateBuffer(&desc, nullptr, &indices_))) return false;
        }
        return true;
    }

    ComPtr<ID3D11Device> device_;
    ComPtr<ID3D11DeviceContext> context_;
    ComPtr<ID3D11VertexShader> vertex_shader_;
    ComPtr<ID3D11PixelShader> pixel_shader_;
    ComPtr<ID3D11InputLayout> input_layout_;
    ComPtr<ID3D11Buffer> constants_, vertices_, indices_;
    ComPtr<ID3D11BlendState> blend_;
    ComPtr<ID3D11RasterizerState> raster_;
    ComPtr<ID3D11DepthStencilState> depth_;
    ComPtr<ID3D11SamplerState> sampler_;
    int vertex_capacity_ = 0, index_capacity_ = 0;
};

// [SECTION] Fonts ------------------------------------------------------------------------

// Latin, Latin-1 (« » · ×), Cyrillic and the interface's punctuation (– — … №).
const ImWchar kGlyphRanges[] = {
    0x0020, 0x007E, 0x00A0, 0x00FF, 0x0400, 0x04FF, 0x2013, 0x2014, 0x2026, 0x2026, 0x2116, 0x2116, 0xFFFD, 0xFFFD, 0,
};

class FontAtlases {
public:
    explicit FontAtlases(Renderer& renderer) : renderer_(renderer) {
        if (auto windir = env_path("WINDIR")) {
            if (auto bytes = read_whole_file(*windir / "Fonts" / "segoeui.ttf")) font_bytes_ = std::move(*bytes);
        }
    }
    ~FontAtlases() {
        for (auto& [dpi, entry] : atlases_) {
            if (entry.texture) entry.texture->Release();
        }
    }

    ImFontAtlas* atlas_for(UINT dpi) {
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

private:
    struct Entry {
        std::unique_ptr<ImFontAtlas> atlas;
        ID3D11ShaderResourceView* texture = nullptr;
    };
    Renderer& renderer_;
    std::string font_bytes_;
    std::map<UINT, Entry> atlases_;
};

// [SECTION] Windows ----------------------------------------------------------------------

using DCompositionCreateDeviceFn = HRESULT(WINAPI*)(IDXGIDevice*, REFIID, void**);

struct HostWindow : ViewportFrame {
    std::string id;
    HWND hwnd = nullptr;
    ImGuiContext* imgui = nullptr;
    ComPtr<IDXGISwapChain1> swap_chain;
    ComPtr<ID3D11RenderTargetView> target;
    ComPtr<IDCompositionDevice> composition;
    ComPtr<IDCompositionTarget> composition_target;
    ComPtr<IDCompositionVisual> visual;
    UINT width = 0, height = 0;  // client area, physical pixels
    UINT dpi = 96;
    bool transparent = false;
    bool close_request = false;
    bool hidden = false;  // invisible in the toolkit: not drawn
    bool requested = false;
    bool tracking_mouse = false;
    int styled_dark = -1;  // the look last applied to the context
    PointSize min_size;
    ImGuiMouseCursor cursor = ImGuiMouseCursor_Arrow;
    ViewportCallback callback;

    bool close_requested() const override { return close_request; }
    NativeWindow native_window() const override { return hwnd; }
    float pixels_per_point() const override { return float(dpi) / 96.0f; }
    void request_focus() override {
        if (!hwnd) return;
        // Activating, not just raising, is what gives a frameless popup the keyboard.
        ShowWindow(hwnd, SW_SHOW);
        BringWindowToTop(hwnd);
        SetForegroundWindow(hwnd);
        SetFocus(hwnd);
    }
};

}  // namespace

// [SECTION] Host -------------------------------------------------------------------------

class WindowHost final : public GuiHost, public TextureService {
public:
    struct Wake final : RepaintTarget {
        std::mutex mutex;
        std::optional<Clock::time_point> due;
        DWORD thread_id = 0;
        void request_repaint(std::string_view, std::chrono::milliseconds delay) override {
            const auto when = Clock::now() + delay;
            {
                std::lock_guard lock(mutex);
                if (!due || when < *due) due = when;
            }
            PostThreadMessageW(thread_id, kWakeMessage, 0, 0);
        }
    };

    WindowHost() : fonts_(renderer_) {}
    ~WindowHost() override {
        set_gui_texture_service(nullptr);
        while (!windows_.empty()) destroy_window(windows_.begin()->first);
        release_pending_textures();
    }

    std::expected<void, std::string> start(const RootWindowOptions& options) {
        if (auto ok = renderer_.create(); !ok) return ok;
        wake_ = std::make_shared<Wake>();
        wake_->thread_id = GetCurrentThreadId();
        if (HMODULE dcomp = LoadLibraryW(L"dcomp.dll")) {
            create_composition_ = reinterpret_cast<DCompositionCreateDeviceFn>(
                reinterpret_cast<void*>(GetProcAddress(dcomp, "DCompositionCreateDevice")));
        }
        // A composition that cannot make a device counts as absent (windows are then made
        // with redirection bitmaps for ordinary swap chains).
        if (create_composition_) {
            ComPtr<IDXGIDevice> dxgi_device;
            ComPtr<IDCompositionDevice> probe;
            if (FAILED(renderer_.device()->QueryInterface(IID_PPV_ARGS(&dxgi_device))) ||
                FAILED(create_composition_(dxgi_device.Get(), __uuidof(IDCompositionDevice),
                                           reinterpret_cast<void**>(probe.GetAddressOf())))) {
                create_composition_ = nullptr;
            }
        }
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = &WindowHost::window_proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
            return std::unexpected("RegisterClassExW: " + last_os_error_text());
        }
        ViewportSpec root;
        root.id = std::string(kRootViewportId);
        root.title = options.title;
        root.inner_size = options.inner_size;
        root.min_inner_size = options.min_inner_size;
        HostWindow* window = create_window(root);
        if (!window) return std::unexpected("Не удалось создать окно: " + last_os_error_text());
        if (options.icon) set_icon(window->hwnd, *options.icon);
        ShowWindow(window->hwnd, SW_SHOW);
        set_gui_texture_service(this);
        return {};
    }

    HWND root_hwnd() const { return root_ ? root_->hwnd : nullptr; }

    // The loop: a frame when something asked for one, else sleep until input or the
    // nearest timed repaint.
    void run(HostedApp& app) {
        frame_wanted_ = true;
        while (!quit_) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message == WM_QUIT) {
                    quit_ = true;
                    break;
                }
                if (msg.message == kWakeMessage && msg.hwnd == nullptr) continue;
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
                // ImGui reads button states once a frame: a press and its release in the
                // same frame would be lost, so each button change gets a frame of its own.
                if (button_changed_) break;
            }
            button_changed_ = false;
            if (quit_) break;
            const auto now = Clock::now();
            {
                std::lock_guard lock(wake_->mutex);
                if (wake_->due && *wake_->due <= now) {
                    wake_->due.reset();
                    frame_wanted_ = true;
                }
            }
            if (frame_wanted_) {
                frame_wanted_ = false;
                const bool follow_up = std::exchange(input_seen_, false);
                run_frame(app);
                // One more frame after input: ImGui shows some effects of input (opened
                // popups, hover after a click) only a frame later.
                if (follow_up) frame_wanted_ = true;
                continue;
            }
            DWORD timeout = INFINITE;
            {
                std::lock_guard lock(wake_->mutex);
                if (wake_->due) {
                    auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wake_->due - Clock::now()).count();
                    timeout = DWORD(std::max<long long>(ms, 0));
                }
            }
            MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        }
    }

    // GuiHost
    bool root_close_requested() const override { return root_ && root_->close_request; }
    void cancel_root_close() override { close_cancelled_ = true; }
    void close_root() override {
        if (root_) PostMessageW(root_->hwnd, WM_CLOSE, 0, 0);
    }
    void set_visible(std::string_view id, bool visible) override {
        if (HostWindow* w = find(id)) {
            w->hidden = !visible;
            if (visible && !IsWindowVisible(w->hwnd)) ShowWindow(w->hwnd, SW_SHOWNA);
            if (!visible && IsWindowVisible(w->hwnd)) ShowWindow(w->hwnd, SW_HIDE);
        }
    }
    void focus(std::string_view id) override {
        if (HostWindow* w = find(id)) {
            SetForegroundWindow(w->hwnd);
            SetFocus(w->hwnd);
        } else {
            pending_focus_ = std::string(id);
        }
    }
    void show_viewport(const ViewportSpec& window_options, ViewportCallback callback) override {
        requests_.push_back({window_options, std::move(callback)});
    }
    bool dark_look() const override {
        if (theme_ == ThemeChoice::Dark) return true;
        if (theme_ == ThemeChoice::Light) return false;
        return system_prefers_dark();
    }
    bool system_dark_look() const override { return system_prefers_dark(); }
    void set_theme(ThemeChoice theme) override {
        theme_ = theme;
        frame_wanted_ = true;
    }
    RepaintHandle repaint_handle() const override { return RepaintHandle(wake_); }

    // TextureService
    ImTextureID create_texture(const RgbaBitmap& pixels) override {
        if (pixels.empty()) return nullptr;
        return reinterpret_cast<ImTextureID>(renderer_.create_texture(pixels.pixels.data(), pixels.width, pixels.height));
    }
    void release_texture(ImTextureID texture) override {
        if (texture) released_.push_back(reinterpret_cast<ID3D11ShaderResourceView*>(texture));
    }

private:
    struct Request {
        ViewportSpec window_options;
        ViewportCallback callback;
    };

    static bool system_prefers_dark() {
        DWORD value = 1, size = sizeof(value);
        if (RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                         L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS) {
            return false;
        }
        return value == 0;
    }

    HostWindow* find(std::string_view id) {
        auto it = windows_.find(std::string(id));
        return it == windows_.end() ? nullptr : it->second.get();
    }

    static UINT monitor_dpi(HMONITOR monitor) {
        UINT dx = 96, dy = 96;
        if (SUCCEEDED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dx, &dy)) && dx) return dx;
        return 96;
    }
    static UINT primary_dpi() { return monitor_dpi(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY)); }
    static UINT dpi_for_point_position(PointSize position) {
        struct Search {
            PointSize position;
            UINT dpi = 0;
        } search{position};
        EnumDisplayMonitors(
            nullptr, nullptr,
            [](HMONITOR monitor, HDC, LPRECT rect, LPARAM data) -> BOOL {
                auto* s = reinterpret_cast<Search*>(data);
                const UINT dpi = monitor_dpi(monitor);
                const float k = float(dpi) / 96.0f;
                const LONG x = LONG(s->position.x * k), y = LONG(s->position.y * k);
                if (x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom) {
                    s->dpi = dpi;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.dpi ? search.dpi : primary_dpi();
    }

    HostWindow* create_window(const ViewportSpec& window_options) {
        auto window = std::make_unique<HostWindow>();
        window->id = window_options.id;
        window->transparent = window_options.transparent;
        window->min_size = window_options.min_inner_size;
        const bool composed = create_composition_ != nullptr;
        DWORD style = window_options.decorations ? WS_OVERLAPPEDWINDOW : WS_POPUP;
        if (!window_options.resizable && window_options.decorations) style &= ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
        DWORD ex_style = composed ? WS_EX_NOREDIRECTIONBITMAP : 0;
        if (!window_options.decorations) ex_style |= WS_EX_TOOLWINDOW;

        // Sized in points: the DPI of the monitor it will open on. A position in points
        // belongs to the monitor that contains it once multiplied by that monitor's scale.
        UINT dpi = window_options.position ? dpi_for_point_position(*window_options.position) : primary_dpi();
        const float scale = float(dpi) / 96.0f;
        RECT rect{0, 0, LONG(window_options.inner_size.x * scale), LONG(window_options.inner_size.y * scale)};
        AdjustWindowRectExForDpi(&rect, style, FALSE, ex_style, dpi);
        int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
        if (window_options.position) x = LONG(window_options.position->x * scale), y = LONG(window_options.position->y * scale);
        const std::wstring title = utf8_to_utf16_lossy(window_options.title);
        creating_ = window.get();
        window->hwnd = CreateWindowExW(ex_style, kWindowClass, title.c_str(), style, x, y, rect.right - rect.left,
                                       rect.bottom - rect.top, nullptr, nullptr, GetModuleHandleW(nullptr), this);
        creating_ = nullptr;
        if (!window->hwnd) return nullptr;
        window->dpi = GetDpiForWindow(window->hwnd);
        if (window->dpi == 0) window->dpi = 96;
        RECT client{};
        GetClientRect(window->hwnd, &client);
        window->width = UINT(std::max<LONG>(client.right, 1));
        window->height = UINT(std::max<LONG>(client.bottom, 1));
        if (!create_swap_chain(*window)) {
            DestroyWindow(window->hwnd);
            return nullptr;
        }
        window->imgui = ImGui::CreateContext(fonts_.atlas_for(window->dpi));
        ImGuiContext* previous = ImGui::GetCurrentContext();
        ImGui::SetCurrentContext(window->imgui);
        ImGuiIO& io = ImGui::GetIO();
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors | ImGuiBackendFlags_RendererHasVtxOffset;
        io.BackendPlatformName = "zelmot_win32";
        io.BackendRendererName = "zelmot_d3d11";
        io.ImeWindowHandle = window->hwnd;
        map_keys(io);
        ImGui::SetCurrentContext(previous);
        HostWindow* raw = window.get();
        windows_[window_options.id] = std::move(window);
        if (window_options.id == kRootViewportId) root_ = raw;
        return raw;
    }

    bool create_swap_chain(HostWindow& window) {
        ComPtr<IDXGIDevice> dxgi_device;
        ComPtr<IDXGIAdapter> adapter;
        ComPtr<IDXGIFactory2> factory;
        if (FAILED(renderer_.device()->QueryInterface(IID_PPV_ARGS(&dxgi_device))) ||
            FAILED(dxgi_device->GetAdapter(&adapter)) || FAILED(adapter->GetParent(IID_PPV_ARGS(&factory)))) {
            return false;
        }
        DXGI_SWAP_CHAIN_DESC1 desc{};
        desc.Width = window.width;
        desc.Height = window.height;
        desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
        desc.SampleDesc.Count = 1;
        desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
        desc.BufferCount = 2;
        desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
        // A composition swap chain where DirectComposition exists: per-pixel alpha.
        if (create_composition_) {
            desc.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
            if (SUCCEEDED(factory->CreateSwapChainForComposition(renderer_.device(), &desc, nullptr, &window.swap_chain)) &&
                SUCCEEDED(create_composition_(dxgi_device.Get(), __uuidof(IDCompositionDevice),
                                              reinterpret_cast<void**>(window.composition.GetAddressOf()))) &&
                SUCCEEDED(window.composition->CreateTargetForHwnd(window.hwnd, TRUE, &window.composition_target)) &&
                SUCCEEDED(window.composition->CreateVisual(&window.visual)) &&
                SUCCEEDED(window.visual->SetContent(window.swap_chain.Get())) &&
                SUCCEEDED(window.composition_target->SetRoot(window.visual.Get())) &&
                SUCCEEDED(window.composition->Commit())) {
                return create_target(window);
            }
            window.swap_chain.Reset(), window.composition.Reset(), window.composition_target.Reset(), window.visual.Reset();
        }
        // Otherwise an ordinary window swap chain (Wine has no DirectComposition).
        desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
        if (SUCCEEDED(factory->CreateSwapChainForHwnd(renderer_.device(), window.hwnd, &desc, nullptr, nullptr,
                                                      &window.swap_chain))) {
            return create_target(window);
        }
        desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
        desc.BufferCount = 1;
        if (SUCCEEDED(factory->CreateSwapChainForHwnd(renderer_.device(), window.hwnd, &desc, nullptr, nullptr,
                                                      &window.swap_chain))) {
            return create_target(window);
        }
        return false;
    }

    bool create_target(HostWindow& window) {
        window.target.Reset();
        ComPtr<ID3D11Texture2D> back;
        if (FAILED(window.swap_chain->GetBuffer(0, IID_PPV_ARGS(&back)))) return false;
        return SUCCEEDED(renderer_.device()->CreateRenderTargetView(back.Get(), nullptr, &window.target));
    }

    void resize(HostWindow& window, UINT width, UINT height) {
        width = std::max<UINT>(width, 1), height = std::max<UINT>(height, 1);
        if (width == window.width && height == window.height) return;
        window.width = width, window.height = height;
        if (!window.swap_chain) return;
        window.target.Reset();
        if (SUCCEEDED(window.swap_chain->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0))) create_target(window);
    }

    void destroy_window(const std::string& id) {
        auto it = windows_.find(id);
        if (it == windows_.end()) return;
        std::unique_ptr<HostWindow> window = std::move(it->second);
        windows_.erase(it);
        if (window.get() == root_) root_ = nullptr;
        if (window->imgui) {
            forget_gui_context(window->imgui);
            ImGui::DestroyContext(window->imgui);
        }
        window->target.Reset();
        window->swap_chain.Reset();
        window->visual.Reset();
        window->composition_target.Reset();
        window->composition.Reset();
        if (window->hwnd) {
            SetWindowLongPtrW(window->hwnd, GWLP_USERDATA, 0);
            DestroyWindow(window->hwnd);
        }
    }

    static void set_icon(HWND hwnd, const RgbaBitmap& icon) {
        BITMAPV5HEADER header{};
        header.bV5Size = sizeof(header);
        header.bV5Width = icon.width;
        header.bV5Height = -icon.height;
        header.bV5Planes = 1;
        header.bV5BitCount = 32;
        header.bV5Compression = BI_BITFIELDS;
        header.bV5RedMask = 0x00FF0000;
        header.bV5GreenMask = 0x0000FF00;
        header.bV5BlueMask = 0x000000FF;
        header.bV5AlphaMask = 0xFF000000;
        void* bits = nullptr;
        HDC dc = GetDC(nullptr);
        HBITMAP color = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&header), DIB_RGB_COLORS, &bits, nullptr, 0);
        ReleaseDC(nullptr, dc);
        if (!color) return;
        auto* dst = static_cast<uint8_t*>(bits);
        for (size_t i = 0; i < icon.pixels.size(); i += 4) {
            dst[i] = icon.pixels[i + 2], dst[i + 1] = icon.pixels[i + 1], dst[i + 2] = icon.pixels[i], dst[i + 3] = icon.pixels[i + 3];
        }
        HBITMAP mask = CreateBitmap(icon.width, icon.height, 1, 1, nullptr);
        ICONINFO info{TRUE, 0, 0, mask, color};
        HICON handle = CreateIconIndirect(&info);
        DeleteObject(mask);
        DeleteObject(color);
        if (handle) {
            SendMessageW(hwnd, WM_SETICON, ICON_BIG, LPARAM(handle));
            SendMessageW(hwnd, WM_SETICON, ICON_SMALL, LPARAM(handle));
            // The window keeps the icon for the whole run.
        }
    }

    static void map_keys(ImGuiIO& io) {
        io.KeyMap[ImGuiKey_Tab] = VK_TAB;
        io.KeyMap[ImGuiKey_LeftArrow] = VK_LEFT;
        io.KeyMap[ImGuiKey_RightArrow] = VK_RIGHT;
        io.KeyMap[ImGuiKey_UpArrow] = VK_UP;
        io.KeyMap[ImGuiKey_DownArrow] = VK_DOWN;
        io.KeyMap[ImGuiKey_PageUp] = VK_PRIOR;
        io.KeyMap[ImGuiKey_PageDown] = VK_NEXT;
        io.KeyMap[ImGuiKey_Home] = VK_HOME;
        io.KeyMap[ImGuiKey_End] = VK_END;
        io.KeyMap[ImGuiKey_Insert] = VK_INSERT;
        io.KeyMap[ImGuiKey_Delete] = VK_DELETE;
        io.KeyMap[ImGuiKey_Backspace] = VK_BACK;
        io.KeyMap[ImGuiKey_Space] = VK_SPACE;
        io.KeyMap[ImGuiKey_Enter] = VK_RETURN;
        io.KeyMap[ImGuiKey_Escape] = VK_ESCAPE;
        io.KeyMap[ImGuiKey_KeyPadEnter] = VK_RETURN;
        io.KeyMap[ImGuiKey_A] = 'A';
        io.KeyMap[ImGuiKey_C] = 'C';
        io.KeyMap[ImGuiKey_V] = 'V';
        io.KeyMap[ImGuiKey_X] = 'X';
        io.KeyMap[ImGuiKey_Y] = 'Y';
        io.KeyMap[ImGuiKey_Z] = 'Z';
    }

    // One frame: the per-frame logic and the root window, then every secondary window asked
    // for; windows not asked for close; textures released after presenting.
    void run_frame(HostedApp& app) {
        const auto now = Clock::now();
        const float dt = last_frame_ ? std::chrono::duration<float>(now - *last_frame_).count() : 1.0f / 60.0f;
        last_frame_ = now;
        requests_.clear();
        close_cancelled_ = false;

        if (!root_) {
            quit_ = true;
            return;
        }
        bool more = false;
        begin_window_frame(*root_, dt);
        app.frame(*this, root_->hwnd);
        if (!root_) {
            quit_ = true;
            return;
        }
        app.draw_root(*root_);
        end_window_frame(*root_);
        const bool root_closing = root_->close_request && !close_cancelled_;
        root_->close_request = false;

        for (auto& [id, window] : windows_) window->requested = (window.get() == root_);
        for (Request& request : requests_) {
            HostWindow* window = find(request.window_options.id);
            if (!window) {
                window = create_window(request.window_options);
                if (!window) continue;
                ShowWindow(window->hwnd, request.window_options.decorations ? SW_SHOW : SW_SHOWNA);
                if (pending_focus_ == request.window_options.id) {
                    SetForegroundWindow(window->hwnd);
                    pending_focus_.clear();
                }
                more = true;
            }
            window->requested = true;
            begin_window_frame(*window, dt);
            request.callback(*window);
            end_window_frame(*window);
            window->close_request = false;
        }
        std::vector<std::string> closing;
        for (auto& [id, window] : windows_) {
            if (!window->requested) closing.push_back(id);
        }
        for (const std::string& id : closing) destroy_window(id);
        release_pending_textures();

        if (root_closing) {
            destroy_window(std::string(kRootViewportId));
            quit_ = true;
            return;
        }
        if (more) frame_wanted_ = true;
    }

    void begin_window_frame(HostWindow& window, float dt) {
        ImGui::SetCurrentContext(window.imgui);
        ImGuiIO& io = ImGui::GetIO();
        ImFontAtlas* atlas = fonts_.atlas_for(window.dpi);
        if (io.Fonts != atlas) io.Fonts = atlas;
        const float scale = window.pixels_per_point();
        io.DisplaySize = ImVec2(float(window.width) / scale, float(window.height) / scale);
        io.DisplayFramebufferScale = ImVec2(scale, scale);
        io.FontGlobalScale = 1.0f / scale;
        io.DeltaTime = std::max(dt, 1e-4f);
        io.KeyCtrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        io.KeyShift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
        io.KeyAlt = (GetKeyState(VK_MENU) & 0x8000) != 0;
        io.KeySuper = false;
        const int dark = dark_look() ? 1 : 0;
        if (window.styled_dark != dark) {
            if (dark) ImGui::StyleColorsDark(); else ImGui::StyleColorsLight();
            window.styled_dark = dark;
        }
        WindowLook& look = window_look();
        look.dark = dark != 0;
        look.pixels_per_point = scale;
        look.viewport_id = window.id;
        ImGui::NewFrame();
    }

    // Renders and presents (not while the window is hidden).
    void end_window_frame(HostWindow& window) {
        ImGui::SetCurrentContext(window.imgui);
        ImGui::Render();
        window.cursor = ImGui::GetMouseCursor();
        const ImGuiIO& io = ImGui::GetIO();
        // A text field's caret blinks; animations of the look kit ask for the next frame.
        if (io.WantTextInput) wake_->request_repaint(window.id, kCaretBlink);
        if (take_gui_repaint_request()) wake_->request_repaint(window.id, kAnimationFrame);
        if (window.hidden || !IsWindowVisible(window.hwnd) || !window.target) return;
        const float clear[4] = {0, 0, 0, 0};
        renderer_.render(ImGui::GetDrawData(), window.target.Get(), window.width, window.height, clear);
        window.swap_chain->Present(1, 0);
    }

    void release_pending_textures() {
        for (ID3D11ShaderResourceView* view : released_) view->Release();
        released_.clear();
    }

    // [SECTION] Win32 glue -------------------------------------------------------------------

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
        if (msg == WM_NCCREATE) {
            auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
            auto* host = static_cast<WindowHost*>(create->lpCreateParams);
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, LONG_PTR(host->creating_));
            host->creating_->hwnd = hwnd;
            g_host = host;
        }
        auto* window = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!window || !g_host) return DefWindowProcW(hwnd, msg, wparam, lparam);
        return g_host->handle(*window, msg, wparam, lparam);
    }

    LRESULT handle(HostWindow& window, UINT msg, WPARAM wparam, LPARAM lparam) {
        ImGuiContext* previous = ImGui::GetCurrentContext();
        struct Restore {
            ImGuiContext* ctx;
            ~Restore() { ImGui::SetCurrentContext(ctx); }
        } restore{previous};
        if (window.imgui) ImGui::SetCurrentContext(window.imgui);
        ImGuiIO* io = window.imgui ? &ImGui::GetIO() : nullptr;
        const float scale = window.pixels_per_point();
        auto wants_frame = [&] {
            frame_wanted_ = true;
            input_seen_ = true;
        };

        switch (msg) {
        case WM_MOUSEMOVE:
            if (io) io->MousePos = ImVec2(float(GET_X_LPARAM(lparam)) / scale, float(GET_Y_LPARAM(lparam)) / scale);
            if (!window.tracking_mouse) {
                TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window.hwnd, 0};
                TrackMouseEvent(&track);
                window.tracking_mouse = true;
            }
            wants_frame();
            return 0;
        case WM_MOUSELEAVE:
            window.tracking_mouse = false;
            if (io) io->MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
            wants_frame();
            return 0;
        case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN: case WM_MBUTTONDBLCLK: {
            const int button = (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) ? 0
                               : (msg == WM_RBUTTONDOWN || msg == WM_RBUTTONDBLCLK) ? 1 : 2;
            if (io) {
                if (!ImGui::IsAnyMouseDown() && GetCapture() == nullptr) SetCapture(window.hwnd);
                io->MouseDown[button] = true;
            }
            button_changed_ = true;
            wants_frame();
            return 0;
        }
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: {
            const int button = msg == WM_LBUTTONUP ? 0 : msg == WM_RBUTTONUP ? 1 : 2;
            if (io) {
                io->MouseDown[button] = false;
                if (!ImGui::IsAnyMouseDown() && GetCapture() == window.hwnd) ReleaseCapture();
            }
            button_changed_ = true;
            wants_frame();
            return 0;
        }
        case WM_MOUSEWHEEL:
            if (io) io->MouseWheel += float(GET_WHEEL_DELTA_WPARAM(wparam)) / float(WHEEL_DELTA);
            wants_frame();
            return 0;
        case WM_MOUSEHWHEEL:
            if (io) io->MouseWheelH += float(GET_WHEEL_DELTA_WPARAM(wparam)) / float(WHEEL_DELTA);
            wants_frame();
            return 0;
        case WM_KEYDOWN: case WM_SYSKEYDOWN: case WM_KEYUP: case WM_SYSKEYUP: {
            const bool down = msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN;
            if (io && wparam < 512) {
                if (io->KeysDown[wparam] != down) button_changed_ = true;
                io->KeysDown[wparam] = down;
            }
            wants_frame();
            if (msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP) break;  // Alt+F4 and the system menu
            return 0;
        }
        case WM_KILLFOCUS:
            if (io) std::fill(std::begin(io->KeysDown), std::end(io->KeysDown), false);
            wants_frame();
            break;
        case WM_CHAR:
            if (io && wparam > 0 && wparam < 0x10000) io->AddInputCharacterUTF16(ImWchar16(wparam));
            wants_frame();
            return 0;
        case WM_SETCURSOR:
            if (LOWORD(lparam) == HTCLIENT) {
                set_cursor(window.cursor);
                return TRUE;
            }
            break;
        case WM_SIZE:
            if (wparam != SIZE_MINIMIZED) resize(window, LOWORD(lparam), HIWORD(lparam));
            wants_frame();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
            RECT rect{0, 0, LONG(window.min_size.x * scale), LONG(window.min_size.y * scale)};
            AdjustWindowRectExForDpi(&rect, DWORD(GetWindowLongW(window.hwnd, GWL_STYLE)), FALSE,
                                     DWORD(GetWindowLongW(window.hwnd, GWL_EXSTYLE)), window.dpi);
            info->ptMinTrackSize = {rect.right - rect.left, rect.bottom - rect.top};
            return 0;
        }
        case WM_DPICHANGED: {
            window.dpi = HIWORD(wparam) ? HIWORD(wparam) : 96;
            const RECT* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window.hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            wants_frame();
            return 0;
        }
        case WM_CLOSE:
            // The close reaches the window's callback (the root: the per-frame logic).
            window.close_request = true;
            wants_frame();
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT paint;
            BeginPaint(window.hwnd, &paint);
            EndPaint(window.hwnd, &paint);
            wants_frame();
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTINGCHANGE:
            if (theme_ == ThemeChoice::FollowSystem) wants_frame();
            break;
        case WM_SHOWWINDOW:
            wants_frame();
            break;
        }
        return DefWindowProcW(window.hwnd, msg, wparam, lparam);
    }

    static void set_cursor(ImGuiMouseCursor cursor) {
        LPCWSTR name = IDC_ARROW;
        switch (cursor) {
        case ImGuiMouseCursor_TextInput: name = IDC_IBEAM; break;
        case ImGuiMouseCursor_ResizeAll: name = IDC_SIZEALL; break;
        case ImGuiMouseCursor_ResizeEW: name = IDC_SIZEWE; break;
        case ImGuiMouseCursor_ResizeNS: name = IDC_SIZENS; break;
        case ImGuiMouseCursor_ResizeNESW: name = IDC_SIZENESW; break;
        case ImGuiMouseCursor_ResizeNWSE: name = IDC_SIZENWSE; break;
        case ImGuiMouseCursor_Hand: name = IDC_HAND; break;
        case ImGuiMouseCursor_NotAllowed: name = IDC_NO; break;
        case ImGuiMouseCursor_None: SetCursor(nullptr); return;
        case kCrosshairMouseCursor: name = IDC_CROSS; break;
        default: break;
        }
        SetCursor(LoadCursorW(nullptr, name));
    }

    static inline WindowHost* g_host = nullptr;

    Renderer renderer_;
    FontAtlases fonts_;
    std::shared_ptr<Wake> wake_;
    DCompositionCreateDeviceFn create_composition_ = nullptr;
    std::map<std::string, std::unique_ptr<HostWindow>> windows_;
    HostWindow* root_ = nullptr;
    HostWindow* creating_ = nullptr;
    std::vector<Request> requests_;
    std::vector<ID3D11ShaderResourceView*> released_;
    std::string pending_focus_;
    std::optional<Clock::time_point> last_frame_;
    ThemeChoice theme_ = ThemeChoice::FollowSystem;
    bool frame_wanted_ = false;
    bool button_changed_ = false;
    bool input_seen_ = false;
    bool close_cancelled_ = false;
    bool quit_ = false;
};

std::expected<void, std::string> run_window_host(const RootWindowOptions& options, AppCreator creator) {
    WindowHost host;
    if (auto started = host.start(options); !started) return started;
    std::unique_ptr<HostedApp> app = creator(host, host.root_hwnd());
    host.run(*app);
    app.reset();
    return {};
}

}  // namespace zelmot
