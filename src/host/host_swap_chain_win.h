// Where a window's frames go: a composition swap chain with per-pixel alpha where the
// system has DirectComposition, else an ordinary window swap chain (Wine has none).
#pragma once

#include <windows.h>
#include <d3d11.h>
#include <dcomp.h>
#include <dxgi1_2.h>

#include "base/unique_handles_win.h"

namespace zelmot {

using DCompositionCreateDeviceFn = HRESULT(WINAPI*)(IDXGIDevice*, REFIID, void**);

// The system's composition device maker, looked up once; null where there is none or it
// cannot make a device for ours (windows then get redirection bitmaps for ordinary chains).
DCompositionCreateDeviceFn find_composition(ID3D11Device* device);

// One window's swap chain and render target.
class SwapChain {
public:
    // Null `compose`: an ordinary window swap chain. False when no kind could be made.
    bool create(ID3D11Device* device, DCompositionCreateDeviceFn compose, HWND window, UINT width, UINT height);
    // The buffers follow the client area (physical pixels).
    void resize(UINT width, UINT height);
    // Null until created, or after a resize whose buffers could not be made.
    ID3D11RenderTargetView* target() const { return target_.get(); }
    void present();
    // It presents through DirectComposition (the window needs no redirection bitmap).
    bool composed() const { return bool(composition_); }
    // Lets go of the target before the chain and the chain before its composition.
    void release();

private:
    bool create_target();

    ID3D11Device* device_ = nullptr;  // the renderer's, which outlives every window
    UniqueCom<IDXGISwapChain1> swap_chain_;
    UniqueCom<ID3D11RenderTargetView> target_;
    UniqueCom<IDCompositionDevice> composition_;
    UniqueCom<IDCompositionTarget> composition_target_;
    UniqueCom<IDCompositionVisual> visual_;
};

}  // namespace zelmot
