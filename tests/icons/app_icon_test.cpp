/*
 * Checks the application icon on three levels: the committed .ico files against the bytes their
 * generators return, the directory and PNG headers inside those bytes, and the pixels that the
 * drawing functions give at each listed size. The number readers index straight into the vectors
 * with no range check, so the directory test asserts that a picture lies within the file before it
 * reads at the picture's offset.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "icons/app_icon_art.h"

namespace zelmot {
namespace {

// A file that can't be opened gives an empty vector, not an error, so the caller has to rule out
// empty before it compares.
std::vector<uint8_t> read_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Little-endian, the order ICO directories use; at + 1 must be within the vector.
uint16_t u16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
uint32_t u32(const std::vector<uint8_t>& b, size_t at) { return u16(b, at) | uint32_t(u16(b, at + 2)) << 16; }
// Big-endian, the order of the numbers inside a PNG.
uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// The committed icon files are generated; they must match their drawing code byte for byte
// (run scripts/make-icons after changing the artwork).
TEST(AppIconFiles, CommittedFilesMatchTheirDrawingCode) {
    struct Case {
        const char* path;
        std::vector<uint8_t> (*make)();
    } cases[] = {
        {ZELMOT_RESOURCES "/zelmot.ico", app_icon_file},
        {ZELMOT_RESOURCES "/zelmot-mono.ico", app_icon_mono_file},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> committed = read_bytes(c.path);
        ASSERT_FALSE(committed.empty()) << c.path;
        EXPECT_TRUE(committed == c.make()) << c.path << " is stale: run scripts/make-icons";
    }
}

TEST(AppIconFiles, DirectoryListsEverySizeWithinTheFile) {
    struct Case {
        std::vector<uint8_t> bytes;
        std::vector<int> sizes;
    } cases[] = {
        {app_icon_file(), {16, 24, 32, 48, 64, 128, 256}},
        {app_icon_mono_file(), {16, 20, 24, 32, 48, 64, 128, 256}},
    };
    for (const Case& c : cases) {
        const auto& b = c.bytes;
        ASSERT_EQ(u16(b, 2), 1);
        ASSERT_EQ(u16(b, 4), c.sizes.size());
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            // The header takes 6 bytes and each entry 16, so entry 2 starts at 38. The side has a
            // single byte, where 256 doesn't fit and is stored as 0.
            size_t e = 6 + 16 * i;
            int side = b[e] == 0 ? 256 : b[e];
            EXPECT_EQ(side, c.sizes[i]);
            EXPECT_EQ(u16(b, e + 6), 32);
            uint32_t size = u32(b, e + 8), offset = u32(b, e + 12);
            // Summed in 64 bits, since offset and size near the 32-bit limit would wrap and pass.
            ASSERT_LE(uint64_t(offset) + size, b.size());
            // Every picture is a PNG of its listed size.
            ASSERT_GE(size, 24u);
            EXPECT_TRUE(b[offset] == 0x89 && b[offset + 1] == 'P' && b[offset + 2] == 'N' && b[offset + 3] == 'G') << side;
            // The 8 signature bytes and the first chunk's 4-byte length and 4-byte type put the
            // width at 16 and the height at 20, hence the minimum of 24 bytes.
            EXPECT_EQ(be32(b, offset + 16), uint32_t(side));
            EXPECT_EQ(be32(b, offset + 20), uint32_t(side));
        }
    }
}

// The middle column crosses the Z's bars: pure white on the colour icon, cut out of the
// white silhouette on the monochrome one.
bool column_has(const RgbaBitmap& icon, Rgba8 colour) {
    for (int y = icon.height / 4; y < icon.height * 3 / 4; ++y) {
        if (icon.at(icon.width / 2, y) == colour) return true;
    }
    return false;
}

TEST(AppIconArt, TileIsBlueWithAWhiteMarkAndClearCorners) {
    for (int n : kAppIconSizes) {
        RgbaBitmap icon = draw_app_icon(n);
        EXPECT_EQ(icon.at(0, 0).a, 0) << n;
        EXPECT_TRUE(column_has(icon, {255, 255, 255, 255})) << n;
        // Just inside the left edge at mid-height, (3, 8) for a side of 16, where the tile shows
        // and not the mark.
        Rgba8 tile = icon.at(n / 8 + 1, n / 2);
        EXPECT_EQ(tile.a, 255) << n;
        EXPECT_GT(tile.b, tile.r + 60) << n;
    }
    for (int n : kMonoIconSizes) {
        RgbaBitmap icon = draw_app_icon_mono(n);
        EXPECT_EQ(icon.at(0, 0).a, 0) << n;
        EXPECT_TRUE(column_has(icon, {0, 0, 0, 0})) << n;
        EXPECT_EQ(icon.at(n / 8 + 1, n / 2), (Rgba8{255, 255, 255, 255})) << n;
    }
}

}  // namespace
}  // namespace zelmot
