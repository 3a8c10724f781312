/*
 * Checks icons from stored pixels to their use: the set itself (ids, pixel format, clear margin, a
 * hash over everything), the square coverage masks filtered from an icon's alpha at a requested
 * side, and the texture rectangle that crops an icon to its drawn part. The real icons are
 * compared with exact sums or with a floating-point reference, while FixtureIcon supplies patterns
 * whose answers can be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "icons/icon_crop.h"
#include "icons/icon_set.h"

namespace zelmot {
namespace {

// The set must have as many icons as this list and hold each id in it, so adding, removing or
// renaming an icon means changing this list too.
const char* const kExpectedIds[] = {
    "icon-action-about", "icon-action-clear", "icon-action-close", "icon-action-copy", "icon-action-exit",
    "icon-action-ocr", "icon-action-open", "icon-action-pin", "icon-action-redo", "icon-action-save",
    "icon-action-screenshot", "icon-action-settings", "icon-action-show", "icon-action-speaker-off",
    "icon-action-speaker-on", "icon-action-stop", "icon-action-undo", "icon-action-video", "icon-menu-chevron",
    "icon-tool-arrow", "icon-tool-blur", "icon-tool-bubble", "icon-tool-circle", "icon-tool-diamond",
    "icon-tool-eyedropper", "icon-tool-filled", "icon-tool-line", "icon-tool-numbers", "icon-tool-pen",
    "icon-tool-rectangle", "icon-tool-remove", "icon-tool-rounded", "icon-tool-select", "icon-tool-smile",
    "icon-tool-text", "icon-tool-triangle",
};

TEST(IconSet, HoldsEveryIconOnceAsAWhiteGlyphWellInsideTheImage) {
    ASSERT_EQ(icon_set().size(), std::size(kExpectedIds));
    std::set<std::string_view> seen;
    for (const char* id : kExpectedIds) {
        const IconAsset* icon = find_icon(id);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_EQ(icon->id, id);
        EXPECT_TRUE(seen.insert(icon->id).second) << id;
        int drawn = 0, partial = 0;
        for (int y = 0; y < kIconSide; ++y) {
            for (int x = 0; x < kIconSide; ++x) {
                const uint8_t* p = &icon->pixels[(size_t(y) * kIconSide + size_t(x)) * 4];
                // White with premultiplied alpha has four equal bytes: a half-covered pixel is
                // 128, 128, 128, 128 and not 255, 255, 255, 128.
                ASSERT_TRUE(p[0] == p[3] && p[1] == p[3] && p[2] == p[3]) << id << " at " << x << "," << y;
                bool border = x < 4 || y < 4 || x >= kIconSide - 4 || y >= kIconSide - 4;
                if (border) {
                    EXPECT_EQ(p[3], 0) << id << " touches the edge at " << x << "," << y;
                }
                drawn += p[3] == 255;
                partial += p[3] > 0 && p[3] < 255;
            }
        }
        EXPECT_GT(drawn, 60) << id;
        EXPECT_GT(partial, 20) << id << " has no anti-aliased edge";
    }
    EXPECT_EQ(find_icon("icon-tool-nothing"), nullptr);
    // Compares addresses: both lookups must lead to the one stored icon, not to copies.
    EXPECT_EQ(&icon_asset("icon-tool-pen"), find_icon("icon-tool-pen"));
}

// Both builds draw the same bytes; the Windows build checks this value under Wine.
TEST(IconSet, AllPixelBytesHashToTheValueBothBuildsShare) {
    uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (const IconAsset& icon : icon_set()) {
        // The id goes in before its pixels and the icons in set order, so renaming or reordering
        // icons changes the hash even when no pixel does. The unsigned product wraps modulo 2^64,
        // which the hash relies on.
        for (char c : icon.id) h = (h ^ uint8_t(c)) * 1099511628211ull;
        for (uint8_t b : icon.pixels) h = (h ^ b) * 1099511628211ull;
    }
    EXPECT_EQ(h, 0x57763d0b9dff6324ull) << std::hex << h;
}

// An icon over caller-owned pixels, for masks of known patterns.
struct FixtureIcon {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kIconBytes, 0);
    // Writes the value to all four channels, which keeps the premultiplied white form of the real
    // icons.
    void set_alpha(int x, int y, uint8_t a) {
        for (int c = 0; c < 4; ++c) bytes[(size_t(y) * kIconSide + size_t(x)) * 4 + size_t(c)] = a;
    }
    // The span points into this object's vector, so the asset is valid only while the fixture
    // lives.
    IconAsset asset() const { return {"fixture", std::span<const uint8_t, kIconBytes>(bytes.data(), kIconBytes)}; }
};

// Area-weighted mean by floating point, to within rounding.
double reference_cell(const IconAsset& icon, int n, int i, int k) {
    // wr is the height of source row r that falls inside cell row i, and wm the same for columns;
    // their product is the pixel's share of the cell. At n = 23 a cell is about 2.78 wide, so cell
    // 11 takes 0.39 of column 30, all of 31 and 32, and 0.39 of 33. Dividing by the cell's area
    // turns the sum into a mean.
    double cell = 64.0 / n, sum = 0;
    for (int r = 0; r < 64; ++r) {
        double wr = std::max(0.0, std::min(cell * (i + 1), r + 1.0) - std::max(cell * i, double(r)));
        if (wr == 0) continue;
        for (int m = 0; m < 64; ++m) {
            double wm = std::max(0.0, std::min(cell * (k + 1), m + 1.0) - std::max(cell * k, double(m)));
            sum += icon.alpha(m, r) * wr * wm;
        }
    }
    return sum / (cell * cell);
}

TEST(IconMask, BoxFilterCases) {
    const IconAsset& pen = icon_asset("icon-tool-pen");
    // n = 64 is the alpha channel itself.
    std::vector<uint8_t> same = make_icon_mask(pen, 64);
    ASSERT_EQ(same.size(), 64u * 64u);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) ASSERT_EQ(same[size_t(y) * 64 + size_t(x)], pen.alpha(x, y));
    }
    // n = 32: rounded mean of each 2 × 2 block.
    std::vector<uint8_t> half = make_icon_mask(pen, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            int sum = pen.alpha(2 * x, 2 * y) + pen.alpha(2 * x + 1, 2 * y) + pen.alpha(2 * x, 2 * y + 1) + pen.alpha(2 * x + 1, 2 * y + 1);
            // Adding half the divisor rounds halves up: a sum of 1 gives 0, a sum of 2 gives 1.
            ASSERT_EQ(half[size_t(y) * 32 + size_t(x)], (sum + 2) / 4) << x << "," << y;
        }
    }
    // n = 1: the mean alpha of the whole icon, rounded half up.
    long total = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) total += pen.alpha(x, y);
    }
    EXPECT_EQ(make_icon_mask(pen, 1), std::vector<uint8_t>{uint8_t((total + 2048) / 4096)});
}

TEST(IconMask, FractionalCellsWeighSourcePixelsByOverlap) {
    // Left half opaque: at n = 23 cell 11 spans source columns 30.6..33.4, half of it inside.
    FixtureIcon left;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 32; ++x) left.set_alpha(x, y, 255);
    }
    std::vector<uint8_t> mask = make_icon_mask(left.asset(), 23);
    ASSERT_EQ(mask.size(), 23u * 23u);
    // Column 11 has 1.39 of its 2.78 source columns opaque, exactly half, so 127.5 rounds up to
    // 128. Its neighbours lie wholly on one side of the boundary and must stay at 255 and 0.
    struct Case {
        int column;
        uint8_t coverage;
    } cases[] = {{0, 255}, {10, 255}, {11, 128}, {12, 0}, {22, 0}};
    for (const Case& c : cases) {
        for (int row = 0; row < 23; ++row) EXPECT_EQ(mask[size_t(row) * 23 + size_t(c.column)], c.coverage) << c.column;
    }
    // Every icon at the sizes the native windows use agrees with the exact area mean.
    for (const IconAsset& icon : icon_set()) {
        for (int n : {16, 20, 23}) {
            std::vector<uint8_t> m = make_icon_mask(icon, n);
            for (int i = 0; i < n; ++i) {
                for (int k = 0; k < n; ++k) {
                    // Correct rounding is off by at most 0.5; the extra 1e-6 absorbs the
                    // floating-point error of the reference.
                    ASSERT_NEAR(m[size_t(i) * size_t(n) + size_t(k)], reference_cell(icon, n, i, k), 0.5 + 1e-6)
                        << icon.id << " n=" << n << " cell " << i << "," << k;
                }
            }
        }
    }
}

TEST(IconMask, SizesOutsideTheRangeGiveAnEmptyMask) {
    const IconAsset& icon = icon_asset("icon-action-stop");
    // The smallest int is written as a subtraction because 2147483648 doesn't fit in an int and
    // would give the list a second type. The extreme values would overflow if the side were
    // squared before its range is checked.
    for (int n : {0, -1, -2147483647 - 1, kMaxIconMaskSide + 1, 2147483647}) EXPECT_TRUE(make_icon_mask(icon, n).empty()) << n;
    EXPECT_EQ(make_icon_mask(icon, kMaxIconMaskSide).size(), size_t(kMaxIconMaskSide) * kMaxIconMaskSide);
}

TEST(IconCrop, SquareAroundTheDrawnPixelsWithAMarginInsideTheImage) {
    // The expected square has the longer drawn side plus 3 pixels at each end. Columns 10 to 53
    // are 44 wide, so the side is 50, and around the centre 32 it runs from 7 to 57. Near the left
    // edge, 41 columns give 47; centred it would start at -3, so it is shifted to start at 0 and
    // keeps its size. An empty icon gets the one-pixel square in the middle.
    struct Case {
        const char* name;
        int left, top, right, bottom;  // drawn pixels, inclusive; left > right draws nothing
        UvRect uv;
    } cases[] = {
        {"centred glyph", 10, 20, 53, 43, {7 / 64.0f, 7 / 64.0f, 57 / 64.0f, 57 / 64.0f}},
        {"58 columns fill the image", 3, 20, 60, 30, {0, 0, 1, 1}},
        {"58 rows fill the image", 30, 2, 33, 59, {0, 0, 1, 1}},
        {"near the left edge", 0, 20, 40, 30, {0, 2 / 64.0f, 47 / 64.0f, 49 / 64.0f}},
        {"nothing drawn", 1, 1, 0, 0, {31.5f / 64, 31.5f / 64, 32.5f / 64, 32.5f / 64}},
    };
    for (const Case& c : cases) {
        FixtureIcon icon;
        for (int y = c.top; y <= c.bottom; ++y) {
            // Alpha 200 shows that pixels short of fully opaque count as drawn.
            for (int x = c.left; x <= c.right; ++x) icon.set_alpha(x, y, 200);
        }
        UvRect uv = icon_crop(icon.asset());
        EXPECT_FLOAT_EQ(uv.u0, c.uv.u0) << c.name;
        EXPECT_FLOAT_EQ(uv.v0, c.uv.v0) << c.name;
        EXPECT_FLOAT_EQ(uv.u1, c.uv.u1) << c.name;
        EXPECT_FLOAT_EQ(uv.v1, c.uv.v1) << c.name;
    }
    // The chevron shows its fixed middle part whatever its pixels.
    EXPECT_EQ(icon_crop(icon_asset("icon-menu-chevron")), (UvRect{0.13f, 0.13f, 0.87f, 0.87f}));
}

}  // namespace
}  // namespace zelmot
