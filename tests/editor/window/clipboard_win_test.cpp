// The editor's image on the system clipboard when the system refuses one of its formats:
// what put_image_on_clipboard reports is what the clipboard then holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstring>
#include <string>

#include "base/error_text.h"
#include "editor/window/clipboard_image.h"
#include "editor/window/clipboard_win.h"

namespace zelmot {
namespace {

// The system's own call, except for the one format a case has it refuse.
UINT g_refused = 0;
HANDLE WINAPI refusing(UINT format, HANDLE data) {
    if (format == g_refused) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    return SetClipboardData(format, data);
}

RgbaBitmap gradient(int32_t w, int32_t h) {
    RgbaBitmap image(w, h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) image.set(x, y, {uint8_t(x * 9), uint8_t(y * 13), uint8_t(x + y), uint8_t(200 + x)});
    }
    return image;
}

// What the clipboard holds: the bitmap's bytes, whether a "PNG" and a text are there.
struct Held {
    std::string dib;
    bool png = false;
    bool text = false;
};

Held read_clipboard(HWND owner) {
    Held held;
    if (!OpenClipboard(owner)) return held;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        if (const void* bytes = GlobalLock(h)) {
            held.dib.assign(static_cast<const char*>(bytes), GlobalSize(h));
            GlobalUnlock(h);
        }
    }
    held.png = IsClipboardFormatAvailable(RegisterClipboardFormatW(kPngClipboardFormat));
    held.text = IsClipboardFormatAvailable(CF_UNICODETEXT);
    CloseClipboard();
    return held;
}

// The clipboard as another program left it: a line of text.
void put_text(HWND owner) {
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    constexpr wchar_t kText[] = L"прежнее содержимое";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, sizeof(kText));
    std::memcpy(GlobalLock(block), kText, sizeof(kText));
    GlobalUnlock(block);
    EXPECT_TRUE(SetClipboardData(CF_UNICODETEXT, block));
    CloseClipboard();
}

TEST(ClipboardImage, ARefusedPngLeavesTheBitmapAsTheCopyAndARefusedBitmapIsAnError) {
    HWND owner = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(owner);
    const RgbaBitmap image = gradient(7, 5);
    const auto dib = make_clipboard_dib(image);
    ASSERT_TRUE(dib);
    const std::string want(reinterpret_cast<const char*>(dib->data()), dib->size());

    const UINT png = RegisterClipboardFormatW(kPngClipboardFormat);
    struct Case {
        const char* name;
        UINT refused;
        bool done, dib, png;
    } cases[] = {
        {"nothing refused", 0, true, true, true},
        {"\"PNG\" refused after the bitmap", png, true, true, false},
        {"the bitmap refused", CF_DIB, false, false, false},
    };
    for (const Case& c : cases) {
        put_text(owner);
        g_refused = c.refused;
        const auto put = put_image_on_clipboard(owner, image, refusing);
        g_refused = 0;
        EXPECT_EQ(put.has_value(), c.done) << c.name;
        if (!put) EXPECT_EQ(put.error(), os_error_text(ERROR_NOT_ENOUGH_MEMORY)) << c.name;
        const Held held = read_clipboard(owner);
        EXPECT_EQ(held.dib.substr(0, want.size()), c.dib ? want : std::string()) << c.name;
        EXPECT_EQ(held.png, c.png) << c.name;
        EXPECT_FALSE(held.text) << c.name << ": the old contents went as the clipboard was taken";
    }
    DestroyWindow(owner);
}

}  // namespace
}  // namespace zelmot
