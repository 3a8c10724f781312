// The icon groups as the built program carries them: group 1 (colour) and group 2
// (monochrome), every picture a PNG of the size its directory entry names.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/image_codecs.h"
#include "base/text_encoding.h"

namespace zelmot {
namespace {

// The spans that resource() returns point into this module's mapping, so the Module has to outlive
// them. The destructor also runs on the early returns that ASSERT macros make.
struct Module {
    HMODULE handle = nullptr;
    ~Module() {
        if (handle) FreeLibrary(handle);
    }
};

// Returns a view of the mapped resource, not a copy. A missing or unloadable resource gives an
// empty span, which callers detect through their size checks.
std::span<const uint8_t> resource(HMODULE module, WORD id, LPCWSTR type) {
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module, found);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data) return {};
    return {static_cast<const uint8_t*>(data), size_t(SizeofResource(module, found))};
}

// Reads a little-endian value: bytes 01 02 give 0x0201. Nothing checks the range, so the caller
// must have made sure that at + 1 is inside the span.
uint16_t u16(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

TEST(IconResources, BothGroupsHoldTheirSizesAsPng) {
    Module exe;
    // Loaded as data, the program's resources can be read without running its code.
    exe.handle = LoadLibraryExW(utf8_to_utf16_lossy(ZELMOT_PROGRAM).c_str(), nullptr,
                                LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(exe.handle, nullptr) << ZELMOT_PROGRAM;
    struct Group {
        WORD id;
        std::vector<int> sizes;
    } groups[] = {
        {1, {16, 24, 32, 48, 64, 128, 256}},
        {2, {16, 20, 24, 32, 48, 64, 128, 256}},
    };
    constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Group& g : groups) {
        // The group directory: a 6-byte header, then 14-byte entries ending in the picture's id.
        std::span<const uint8_t> dir = resource(exe.handle, g.id, RT_GROUP_ICON);
        ASSERT_GE(dir.size(), 6u) << "group " << g.id;
        ASSERT_EQ(u16(dir, 2), 1) << "an icon group";
        const size_t count = u16(dir, 4);
        ASSERT_EQ(count, g.sizes.size()) << "group " << g.id;
        // Seven entries need 6 + 14 * 7 = 104 bytes. This must stop the test, because the loop
        // indexes the directory without further checks.
        ASSERT_GE(dir.size(), 6 + 14 * count);
        for (size_t i = 0; i < count; ++i) {
            const size_t e = 6 + 14 * i;
            // One byte cannot hold 256, so the directory stores that side as 0.
            const int side = dir[e] == 0 ? 256 : dir[e];
            EXPECT_EQ(side, g.sizes[i]) << "group " << g.id << " entry " << i;
            std::span<const uint8_t> picture = resource(exe.handle, u16(dir, e + 12), RT_ICON);
            // Stops the test on a missing or tiny picture, since memcmp below reads eight bytes.
            ASSERT_GE(picture.size(), sizeof kPng) << "group " << g.id << " entry " << i;
            EXPECT_EQ(std::memcmp(picture.data(), kPng, sizeof kPng), 0) << "group " << g.id << ", " << side << " px is a PNG";
            auto decoded = decode_image(picture, ImageFormat::Png);
            ASSERT_TRUE(decoded) << decoded.error();
            EXPECT_EQ(decoded->width, side);
            EXPECT_EQ(decoded->height, side);

            // The system makes an icon of each size from it (the tray asks for the small one).
            HICON icon = HICON(LoadImageW(exe.handle, MAKEINTRESOURCEW(g.id), IMAGE_ICON, side, side, LR_DEFAULTCOLOR));
            ASSERT_NE(icon, nullptr) << "group " << g.id << ", " << side << " px";
            ICONINFO info{};
            ASSERT_TRUE(GetIconInfo(icon, &info));
            BITMAP bitmap{};
            // A monochrome icon may have no colour bitmap. Its mask then stacks two images and is
            // twice as high, so only the width is compared.
            GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, side);
            // GetIconInfo hands out its own copies of the bitmaps, and DestroyIcon does not free
            // them.
            if (info.hbmColor) DeleteObject(info.hbmColor);
            if (info.hbmMask) DeleteObject(info.hbmMask);
            DestroyIcon(icon);
        }
    }
}

}  // namespace
}  // namespace zelmot
