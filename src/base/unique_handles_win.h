// Owners of Win32, GDI and COM resources: windows, menus, icons, device contexts (the
// paint DC among them), GDI objects and regions, hooks, kernel handles and files, registry
// keys, memory the system allocated for the caller, COM pointers and the COM apartment. Each releases its resource when dropped, moves but never copies, and gives
// out the raw handle only when asked (get()), so no owner is released behind its back.
//
// A resource of another area (WinHTTP, BCrypt, Media Foundation, ...) gets its owner as
// Unique<Traits> with a traits struct in the file that uses it.
//
// COM: every reference this program holds is a UniqueCom, never a raw pointer and never
// WRL's ComPtr. mingw-w64's ComPtr is not the documented one: its Attach adds a reference
// and its move assignment copies, so the same code would count references one way with
// MinGW and another with MSVC. UniqueCom(p) takes over a reference already counted (a new
// object, an out-parameter filled in); put() is for a call that writes one out; release()
// hands the reference on to a caller's out-parameter.
#pragma once

#include <windows.h>
#include <objbase.h>

#include <utility>

namespace zelmot {

// The owner of one handle. Traits: `Handle`, `empty()` (the value that holds nothing) and
// `close(handle)` (true when the system released it).
template <typename Traits>
class Unique {
public:
    using Handle = typename Traits::Handle;

    Unique() noexcept = default;
    explicit Unique(Handle handle) noexcept : handle_(handle) {}
    Unique(Unique&& other) noexcept : handle_(other.release()) {}
    Unique& operator=(Unique&& other) noexcept {
        if (this != &other) reset(other.release());
        return *this;
    }
    Unique(const Unique&) = delete;
    Unique& operator=(const Unique&) = delete;
    ~Unique() { reset(); }

    Handle get() const noexcept { return handle_; }
    explicit operator bool() const noexcept { return handle_ != Traits::empty(); }

    // Gives the handle up unreleased, to a call that takes it over.
    [[nodiscard]] Handle release() noexcept { return std::exchange(handle_, Traits::empty()); }
    // Releases the handle held (unless it is `handle` itself), then holds `handle`.
    void reset(Handle handle = Traits::empty()) noexcept {
        const Handle old = std::exchange(handle_, handle);
        if (old != Traits::empty() && old != handle) Traits::close(old);
    }
    // Releases now and tells whether the system did; true when nothing was held.
    [[nodiscard]] bool close() noexcept {
        const Handle old = release();
        return old == Traits::empty() || Traits::close(old);
    }
    // For a call that writes a new handle out: what was held is released first.
    Handle* put() noexcept {
        reset();
        return &handle_;
    }

private:
    Handle handle_ = Traits::empty();
};

namespace owner_traits {

template <typename H, typename Release>
struct NullEmpty {
    using Handle = H;
    static Handle empty() noexcept { return nullptr; }
    static bool close(Handle handle) noexcept { return Release{}(handle); }
};

struct DestroyWindowCall {
    bool operator()(HWND window) const noexcept { return DestroyWindow(window) != 0; }
};
struct DestroyMenuCall {
    bool operator()(HMENU menu) const noexcept { return DestroyMenu(menu) != 0; }
};
struct DestroyIconCall {
    bool operator()(HICON icon) const noexcept { return DestroyIcon(icon) != 0; }
};
struct DeleteObjectCall {
    bool operator()(HGDIOBJ object) const noexcept { return DeleteObject(object) != 0; }
};
struct DeleteDcCall {
    bool operator()(HDC dc) const noexcept { return DeleteDC(dc) != 0; }
};
struct UnhookCall {
    bool operator()(HHOOK hook) const noexcept { return UnhookWindowsHookEx(hook) != 0; }
};
struct CloseHandleCall {
    bool operator()(HANDLE handle) const noexcept { return CloseHandle(handle) != 0; }
};
struct CloseKeyCall {
    bool operator()(HKEY key) const noexcept { return RegCloseKey(key) == ERROR_SUCCESS; }
};
struct LocalFreeCall {
    bool operator()(void* memory) const noexcept { return LocalFree(memory) == nullptr; }
};
struct CoTaskMemFreeCall {
    bool operator()(void* memory) const noexcept {
        CoTaskMemFree(memory);
        return true;
    }
};

// Files and a few other kernel objects hold nothing as INVALID_HANDLE_VALUE, not null.
struct File {
    using Handle = HANDLE;
    static Handle empty() noexcept { return INVALID_HANDLE_VALUE; }
    static bool close(Handle handle) noexcept { return CloseHandle(handle) != 0; }
};

}  // namespace owner_traits

// A window destroyed when dropped; release() it when the window closes itself first.
using UniqueWindow = Unique<owner_traits::NullEmpty<HWND, owner_traits::DestroyWindowCall>>;
using UniqueMenu = Unique<owner_traits::NullEmpty<HMENU, owner_traits::DestroyMenuCall>>;
// An icon destroyed when dropped; one set on a window (WM_SETICON) is the window's: release() it then.
using UniqueIcon = Unique<owner_traits::NullEmpty<HICON, owner_traits::DestroyIconCall>>;
// A GDI object (HBITMAP, HPEN, HBRUSH, HFONT, HRGN), deleted when dropped. It must not be
// selected into a DC by then: drop its SelectedObject first.
template <typename T>
using UniqueGdi = Unique<owner_traits::NullEmpty<T, owner_traits::DeleteObjectCall>>;
using UniqueBitmap = UniqueGdi<HBITMAP>;
using UniquePen = UniqueGdi<HPEN>;
using UniqueBrush = UniqueGdi<HBRUSH>;
using UniqueFont = UniqueGdi<HFONT>;
// A region; SetWindowRgn takes it over on success, so release() it into that call.
using UniqueRegion = UniqueGdi<HRGN>;
// A memory DC from CreateCompatibleDC.
using UniqueMemoryDc = Unique<owner_traits::NullEmpty<HDC, owner_traits::DeleteDcCall>>;
using UniqueHook = Unique<owner_traits::NullEmpty<HHOOK, owner_traits::UnhookCall>>;
// A kernel handle that holds nothing as null (mutex, event, thread, process).
using UniqueHandle = Unique<owner_traits::NullEmpty<HANDLE, owner_traits::CloseHandleCall>>;
// A file handle from CreateFileW (nothing: INVALID_HANDLE_VALUE).
using UniqueFile = Unique<owner_traits::File>;
// A key this program opened or created; never one of the predefined roots.
using UniqueKey = Unique<owner_traits::NullEmpty<HKEY, owner_traits::CloseKeyCall>>;
// Memory a call allocated with LocalAlloc for the caller (FormatMessageW's buffer,
// CommandLineToArgvW's array), freed when dropped. T: the pointer type.
template <typename T>
using UniqueLocal = Unique<owner_traits::NullEmpty<T, owner_traits::LocalFreeCall>>;
// Memory a COM call allocated with CoTaskMemAlloc for the caller (a path it wrote out).
template <typename T>
using UniqueCoTaskMem = Unique<owner_traits::NullEmpty<T, owner_traits::CoTaskMemFreeCall>>;

// Forgets the window when it is already gone (its record saw WM_NCDESTROY, or the window
// that owned it took it along: its handle may name another window by now), else destroys it.
inline void drop_window(UniqueWindow& window, bool already_gone) noexcept {
    if (already_gone) (void)window.release();
    window.reset();
}

// A DC from GetDC, given back to its window (null: the screen) when dropped.
class WindowDc {
public:
    WindowDc() noexcept = default;
    explicit WindowDc(HWND window) noexcept : window_(window), dc_(GetDC(window)) {}
    WindowDc(WindowDc&& other) noexcept
        : window_(std::exchange(other.window_, nullptr)), dc_(std::exchange(other.dc_, nullptr)) {}
    WindowDc& operator=(WindowDc&& other) noexcept {
        if (this != &other) {
            reset();
            window_ = std::exchange(other.window_, nullptr);
            dc_ = std::exchange(other.dc_, nullptr);
        }
        return *this;
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;
    ~WindowDc() { reset(); }

    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
    void reset() noexcept {
        if (dc_) ReleaseDC(window_, dc_);
        window_ = nullptr;
        dc_ = nullptr;
    }

private:
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
};

// The DC of a WM_PAINT (BeginPaint), ended when dropped: the update region is validated
// then, also when the painting threw. Bound to its paint: it neither copies nor moves.
class PaintDc {
public:
    explicit PaintDc(HWND window) noexcept : window_(window), dc_(BeginPaint(window, &paint_)) {}
    PaintDc(const PaintDc&) = delete;
    PaintDc& operator=(const PaintDc&) = delete;
    ~PaintDc() {
        if (dc_) EndPaint(window_, &paint_);
    }

    HDC get() const noexcept { return dc_; }
    explicit operator bool() const noexcept { return dc_ != nullptr; }
    // The rectangle to paint, in client coordinates.
    const RECT& area() const noexcept { return paint_.rcPaint; }

private:
    HWND window_;
    PAINTSTRUCT paint_{};
    HDC dc_;
};

// A DC's state (selections, clipping, modes) saved with SaveDC, restored when dropped.
class SavedDc {
public:
    explicit SavedDc(HDC dc) noexcept : dc_(dc), saved_(SaveDC(dc)) {}
    SavedDc(const SavedDc&) = delete;
    SavedDc& operator=(const SavedDc&) = delete;
    ~SavedDc() {
        if (saved_) RestoreDC(dc_, saved_);
    }

private:
    HDC dc_;
    int saved_;  // 0: the save failed, nothing to restore
};

// An object selected into a DC; the DC's previous object goes back in when dropped.
class SelectedObject {
public:
    SelectedObject() noexcept = default;
    SelectedObject(HDC dc, HGDIOBJ object) noexcept : dc_(dc), previous_(SelectObject(dc, object)) {}
    SelectedObject(SelectedObject&& other) noexcept
        : dc_(std::exchange(other.dc_, nullptr)), previous_(std::exchange(other.previous_, nullptr)) {}
    SelectedObject& operator=(SelectedObject&& other) noexcept {
        if (this != &other) {
            reset();
            dc_ = std::exchange(other.dc_, nullptr);
            previous_ = std::exchange(other.previous_, nullptr);
        }
        return *this;
    }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;
    ~SelectedObject() { reset(); }

    // False when the selection failed (nothing to put back).
    explicit operator bool() const noexcept { return previous_ && previous_ != HGDI_ERROR; }
    // Puts the previous object back now.
    void reset() noexcept {
        if (dc_ && previous_ && previous_ != HGDI_ERROR) SelectObject(dc_, previous_);
        dc_ = nullptr;
        previous_ = nullptr;
    }

private:
    HDC dc_ = nullptr;
    HGDIOBJ previous_ = nullptr;
};

// One reference to a COM object, released when dropped.
template <typename T>
class UniqueCom {
public:
    UniqueCom() noexcept = default;
    // Takes over a reference the caller holds (no AddRef).
    explicit UniqueCom(T* object) noexcept : object_(object) {}
    UniqueCom(UniqueCom&& other) noexcept : object_(other.release()) {}
    UniqueCom& operator=(UniqueCom&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = other.release();
        }
        return *this;
    }
    UniqueCom(const UniqueCom&) = delete;
    UniqueCom& operator=(const UniqueCom&) = delete;
    ~UniqueCom() { reset(); }

    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    explicit operator bool() const noexcept { return object_ != nullptr; }

    [[nodiscard]] T* release() noexcept { return std::exchange(object_, nullptr); }
    void reset() noexcept {
        if (T* old = std::exchange(object_, nullptr)) old->Release();
    }
    // For a call that writes a new reference out (IID_PPV_ARGS(x.put()) and the like).
    T** put() noexcept {
        reset();
        return &object_;
    }
    void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

private:
    T* object_ = nullptr;
};

// COM on the calling thread while the owner lives (uninitialised only when the start-up
// succeeded). Bound to its thread: it neither copies nor moves.
class ComApartment {
public:
    explicit ComApartment(DWORD model = COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE) noexcept
        : result_(CoInitializeEx(nullptr, model)) {}
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }

    // S_OK, S_FALSE (already started on this thread) or the start-up's failure.
    HRESULT result() const noexcept { return result_; }

private:
    HRESULT result_;
};

}  // namespace zelmot
