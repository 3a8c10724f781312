/*
 * Places an image on the clipboard as two global memory blocks, a bitmap and a PNG. Encoding,
 * allocation and format registration are all finished before the clipboard is opened, so a failure
 * in them leaves the old contents in place and other programs are locked out only briefly. After
 * that the order is fixed: empty the clipboard, hand over the bitmap, then the PNG.
 */
#include "editor/window/clipboard_win.h"

#include <chrono>
#include <cstring>
#include <future>
#include <thread>
#include <utility>

#include "base/error_text.h"
#include "base/png_writer.h"
#include "base/unique_handles_win.h"
#include "editor/window/clipboard_image.h"

namespace zelmot {

namespace {

constexpr int kOpenAttempts = 10;
constexpr std::chrono::milliseconds kOpenRetry{10};

struct GlobalFreeCall {
    bool operator()(HGLOBAL memory) const noexcept { return GlobalFree(memory) == nullptr; }
};
// Movable global memory the clipboard takes over once SetClipboardData accepts it.
using GlobalBlock = Unique<owner_traits::NullEmpty<HGLOBAL, GlobalFreeCall>>;

class OpenClipboardScope {
public:
    // Pauses only between attempts, so ten failures cost nine waits of 10 ms. The error is saved
    // at once, because later system calls may overwrite it; the last attempt's is the one
    // reported.
    explicit OpenClipboardScope(HWND owner) {
        for (int attempt = 0; attempt < kOpenAttempts && !open_; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(kOpenRetry);
            open_ = OpenClipboard(owner) != 0;
            if (!open_) error_ = GetLastError();
        }
    }
    ~OpenClipboardScope() {
        if (open_) CloseClipboard();
    }
    bool open() const { return open_; }
    DWORD error() const { return error_; }

private:
    bool open_ = false;
    DWORD error_ = 0;
};

// Ownership moves only on acceptance. A refused block stays with its owner here and is freed;
// keeping an accepted one would free memory the clipboard uses.
std::expected<void, std::string> hand_over(ClipboardSetter set_data, UINT format, GlobalBlock& block) {
    if (!set_data(format, block.get())) return std::unexpected(last_os_error_text());
    (void)block.release();  // the clipboard owns it now
    return {};
}

}  // namespace

std::expected<void, std::string> put_image_on_clipboard(HWND owner, const RgbaBitmap& image, ClipboardSetter set_data) {
    auto dib_size = clipboard_dib_size(image);
    if (!dib_size) return std::unexpected(dib_size.error());
    // The PNG takes the longer: it is encoded while the bitmap is filled in.
    auto png = std::async(std::launch::async, [&image] { return write_png(image); });

    // An early return from here on still waits for the encoder, since a future from std::async
    // blocks in its destructor; the captured reference to the image therefore stays valid.
    GlobalBlock dib(GlobalAlloc(GMEM_MOVEABLE, *dib_size));
    if (!dib.get()) return std::unexpected(last_os_error_text());
    if (void* bytes = GlobalLock(dib.get())) {
        write_clipboard_dib(image, std::span(static_cast<uint8_t*>(bytes), *dib_size));
        GlobalUnlock(dib.get());
    } else {
        return std::unexpected(last_os_error_text());
    }
    auto png_bytes = png.get();
    if (!png_bytes) return std::unexpected(png_bytes.error());
    GlobalBlock png_block(GlobalAlloc(GMEM_MOVEABLE, png_bytes->size()));
    if (!png_block.get()) return std::unexpected(last_os_error_text());
    if (void* bytes = GlobalLock(png_block.get())) {
        std::memcpy(bytes, png_bytes->data(), png_bytes->size());
        GlobalUnlock(png_block.get());
    } else {
        return std::unexpected(last_os_error_text());
    }
    const UINT png_format = RegisterClipboardFormatW(kPngClipboardFormat);
    if (!png_format) return std::unexpected(last_os_error_text());

    // Declared after both blocks, so the clipboard is closed before a block it did not take is
    // freed.
    OpenClipboardScope clipboard(owner);
    if (!clipboard.open()) return std::unexpected(os_error_text(clipboard.error()));
    if (!EmptyClipboard()) return std::unexpected(last_os_error_text());
    if (auto put = hand_over(set_data, CF_DIB, dib); !put) return put;
    // The old contents are gone and the bitmap is in: the copy is done with or without it.
    (void)hand_over(set_data, png_format, png_block);
    return {};
}

}  // namespace zelmot
