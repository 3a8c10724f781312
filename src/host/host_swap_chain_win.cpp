#include "host/host_swap_chain_win.h"

namespace zelmot {

DCompositionCreateDeviceFn find_composition(ID3D11Device* device) {
    HMODULE dcomp = LoadLibraryW(L"dcomp.dll");
    if (!dcomp) return nullptr;
    auto compose = reinterpret_cast<DCompositionCreateDeviceFn>(
        reinterpret_cast<void*>(GetProcAddress(dcomp, "DCompositionCreateDevice")));
    if (!compose) return nullptr;
    UniqueCom<IDXGIDevice> dxgi_device;
    UniqueCom<IDCompositionDevice> probe;
    if (FAILED(device->QueryInterface(IID_PPV_ARGS(dxgi_device.put()))) ||
        FAILED(compose(dxgi_device.get(), __uuidof(IDCompositionDevice), probe.put_void()))) {
        return nullptr;
    }
    return compose;
}

bool SwapChain::create(ID3D11Device* device, DCompositionCreateDeviceFn compose, HWND window, UINT width,
                       UINT height) {
    device_ = device;
    UniqueCom<IDXGIDevice> dxgi_device;
    UniqueCom<IDXGIAdapter> adapter;
    UniqueCom<IDXGIFactory2> factory;
    if (FAILED(device_->QueryInterface(IID_PPV_ARGS(dxgi_device.put()))) ||
        FAILED(dxgi_device->GetAdapter(adapter.put())) || FAILED(adapter->GetParent(IID_PPV_ARGS(factory.put())))) {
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
        if (SUCCEEDED(factory->CreateSwapChainForComposition(device_, &desc, nullptr, swap_chain_.put())) &&
            SUCCEEDED(compose(dxgi_device.get(), __uuidof(IDCompositionDevice), composition_.put_void())) &&
            SUCCEEDED(composition_->CreateTargetForHwnd(window, TRUE, composition_target_.put())) &&
            SUCCEEDED(composition_->CreateVisual(visual_.put())) && SUCCEEDED(visual_->SetContent(swap_chain_.get())) &&
            SUCCEEDED(composition_target_->SetRoot(visual_.get())) && SUCCEEDED(composition_->Commit())) {
            return create_target();
        }
        swap_chain_.reset(), composition_.reset(), composition_target_.reset(), visual_.reset();
    }
    desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    if (SUCCEEDED(factory->CreateSwapChainForHwnd(device_, window, &desc, nullptr, nullptr, swap_chain_.put()))) {
        return create_target();
    }
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    desc.BufferCount = 1;
    if (SUCCEEDED(factory->CreateSwapChainForHwnd(device_, window, &desc, nullptr, nullptr, swap_chain_.put()))) {
        return create_target();
    }
    return false;
}

bool SwapChain::create_target() {
    target_.reset();
    UniqueCom<ID3D11Texture2D> back;
    if (FAILED(swap_chain_->GetBuffer(0, IID_PPV_ARGS(back.put())))) return false;
    return SUCCEEDED(device_->CreateRenderTargetView(back.get(), nullptr, target_.put()));
}

void SwapChain::resize(UINT width, UINT height) {
    if (!swap_chain_) return;
    target_.reset();
    if (SUCCEEDED(swap_chain_->ResizeBuffers(0, width, height, DXGI_FORMAT_UNKNOWN, 0))) create_target();
}

void SwapChain::present() {
    if (swap_chain_) swap_chain_->Present(1, 0);
}

void SwapChain::release() {
    target_.reset();
    swap_chain_.reset();
    visual_.reset();
    composition_target_.reset();
    composition_.reset();
}

}  // namespace zelmot
