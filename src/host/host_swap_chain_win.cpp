/*
 * Gives a window its D3D11 back buffers and puts finished frames on screen. The pointer from
 * find_composition, or null, decides whether SwapChain::create starts with DirectComposition or
 * goes straight to an ordinary window chain. Each successful path ends in create_target, whose
 * view of the back buffer is what frames draw into. Resizing rebuilds that view, and resize and
 * present do nothing until a chain exists.
 */
#include "host/host_swap_chain_win.h"

namespace zelmot {

using Microsoft::WRL::ComPtr;

DCompositionCreateDeviceFn find_composition(ID3D11Device* device) {
    // Loaded at run time so the program also starts where the DLL is absent. It stays loaded,
    // because the returned pointer leads into it.
    HMODULE dcomp = LoadLibraryW(L"dcomp.dll");
    if (!dcomp) return nullptr;
    auto compose = reinterpret_cast<DCompositionCreateDeviceFn>(
        reinterpret_cast<void*>(GetProcAddress(dcomp, "DCompositionCreateDevice")));
    if (!compose) return nullptr;
    ComPtr<IDXGIDevice> dxgi_device;
    ComPtr<IDCompositionDevice> probe;
    // An entry point alone proves little, so a trial device is made for this D3D device and
    // dropped on return.
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(&dxgi_device))) ||
        FAILED(compose(dxgi_device.Get(), __uuidof(IDCompositionDevice), reinterpret_cast<void**>(probe.GetAddressOf())))) {
        return nullptr;
    }
    return compose;
}

bool SwapChain::create(ID3D11Device* device, DCompositionCreateDeviceFn compose, HWND window, UINT width,
                       UINT height) {
    device_ = device;
    ComPtr<IDXGIDevice> dxgi_device;
    ComPtr<IDXGIAdapter> adapter;
    ComPtr<IDXGIFactory2> factory;
    // The chain has to come from the factory behind the device's own adapter, hence the walk from
    // device to adapter to factory.
    if (FAILED(device_->QueryInterface(IID_PPV_ARGS(&dxgi_device))) || FAILED(dxgi_device->GetAdapter(&adapter)) ||
        FAILED(adapter->GetParent(IID_PPV_ARGS(&factory)))) {
        return false;
    }
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = width;
    desc.Height = height;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    if (compose) {
        desc.AlphaMode = DXGI_ALPHA_MODE_PREMULTIPLIED;
        // The chain becomes the visual's content and the visual the root of the window's target;
        // nothing shows until Commit.
        if (SUCCEEDED(factory->CreateSwapChainForComposition(device_, &desc, nullptr, &swap_chain_)) &&
            SUCCEEDED(compose(dxgi_device.Get(), __uuidof(IDCompositionDevice),
                              reinterpret_cast<void**>(composition_.GetAddressOf()))) &&
            SUCCEEDED(composition_->CreateTargetForHwnd(window, TRUE, &composition_target_)) &&
            SUCCEEDED(composition_->CreateVisual(&visual_)) && SUCCEEDED(visual_->SetContent(swap_chain_.Get())) &&
            SUCCEEDED(composition_target_->SetRoot(visual_.Get())) && SUCCEEDED(composition_->Commit())) {
            return create_target();
        }
        // composed() tests composition_, so a leftover from a half-built attempt would make an
        // ordinary chain pass for a composed one.
        swap_chain_.Reset(), composition_.Reset(), composition_target_.Reset(), visual_.Reset();
    }
    desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    if (SUCCEEDED(factory->CreateSwapChainForHwnd(device_, window, &desc, nullptr, nullptr, &swap_chain_))) {
        return create_target();
    }
    // Last resort where flip presentation is refused: the older copying model, which manages with
    // one buffer.
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.BufferCount = 1;
    if (SUCCEEDED(factory->CreateSwapChainForHwnd(device_, window, &desc, nullptr, nullptr, &swap_chain_))) {
        return create_target();
    }
    return false;
}

bool SwapChain::create_target() {
    target_.Reset();
    ComPtr<ID3D11Texture2D> back;
    if (FAILED(swap_chain_->GetBuffer(0, IID_PPV_ARGS(&back)))) return false;
    return SUCCEEDED(device_->CreateRenderTargetView(back.Get(), nullptr, &target_));
}

void SwapChain::resize(UINT width, UINT height) {
    if (!swap_chain_) return;
    // ResizeBuffers fails while a view still refers to the old buffers. Zero and UNKNOWN keep the
    // buffer count and format.
    target_.Reset();
    if (SUCCEEDED(swap_chain_->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0))) create_target();
}

void SwapChain::present() {
    if (swap_chain_) swap_chain_->Present(1, 0);
}

void SwapChain::release() {
    target_.Reset();
    swap_chain_.Reset();
    visual_.Reset();
    composition_target_.Reset();
    composition_.Reset();
}

}  // namespace zelmot
