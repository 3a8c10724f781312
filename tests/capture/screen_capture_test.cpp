/*
 * Checks screen capture against the real desktop: a surface is created for a rectangle, the screen
 * is copied into it, and the resulting four-byte pixels are inspected. The tests cover refused
 * sizes, surface ownership across moves, the capture area and the click ring. The ring tests
 * compare separate grabs of the same corner, so they rely on the screen there not changing in
 * between.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "capture/screen_capture_win.h"

namespace zelmot {
namespace {

TEST(ScreenCapture, EmptyRectanglesAreRefused) {
    // Zero width, zero height and a negative width each have to be refused, even when the other
    // side is positive.
    for (ScreenRect r : {ScreenRect{0, 0, 0, 10}, ScreenRect{0, 0, 10, 0}, ScreenRect{5, 5, -3, 4}}) {
        auto surface = create_capture_surface(r);
        ASSERT_FALSE(surface);
        EXPECT_EQ(surface.error(), "Пустая область захвата");
    }
}

TEST(ScreenCapture, GrabsSixteenSquareAtTheVirtualScreenCorner) {
    const ScreenRect desk = get_virtual_screen_rect();
    EXPECT_GT(desk.width(), 0);
    const ScreenRect r{desk.x(), desk.y(), 16, 16};
    auto surface = create_capture_surface(r);
    ASSERT_TRUE(surface) << surface.error();
    auto pixels = grab_screen_into(*surface, r, false, {});
    ASSERT_TRUE(pixels) << pixels.error();
    // 16 * 16 pixels of 4 bytes make 1024.
    EXPECT_EQ(pixels->size(), 1024u);
}

// A move hands the bitmap over still selected into its DC, and a move onto a surface
// releases that surface's own bitmap and DC first.
TEST(ScreenCapture, SurfaceMovesKeepTheBitmapInItsDc) {
    auto first = create_capture_surface({0, 0, 8, 8});
    auto second = create_capture_surface({0, 0, 4, 4});
    ASSERT_TRUE(first && second);
    // The raw handles are saved now because the move assignment below releases these objects;
    // GetObjectType then returns 0 for them.
    const HBITMAP first_bitmap = first->bitmap(), second_bitmap = second->bitmap();
    const HDC second_dc = second->memory_dc();

    CaptureSurface moved(std::move(*first));
    EXPECT_EQ(first->memory_dc(), nullptr);
    EXPECT_EQ(first->pixels(), nullptr);
    EXPECT_EQ(GetCurrentObject(moved.memory_dc(), OBJ_BITMAP), first_bitmap);

    *second = std::move(moved);
    EXPECT_EQ(GetObjectType(second_bitmap), 0u);
    EXPECT_EQ(GetObjectType(second_dc), 0u);
    EXPECT_EQ(second->bitmap(), first_bitmap);
    EXPECT_EQ(GetCurrentObject(second->memory_dc(), OBJ_BITMAP), first_bitmap);
    auto pixels = grab_screen_into(*second, {0, 0, 8, 8}, false, {});
    ASSERT_TRUE(pixels) << pixels.error();
    EXPECT_EQ(pixels->size(), 8u * 8u * 4u);
}

TEST(ScreenCapture, AllScreensAreaIsTheVirtualScreen) {
    EXPECT_EQ(get_capture_area(true), get_virtual_screen_rect());
    const ScreenRect one = get_capture_area(false);
    EXPECT_GT(one.width(), 0);
    EXPECT_GT(one.height(), 0);
}

std::vector<uint8_t> grab(const ScreenRect& r, const ClickHighlight& ring) {
    auto surface = create_capture_surface(r);
    EXPECT_TRUE(surface);
    auto pixels = grab_screen_into(*surface, r, false, ring);
    EXPECT_TRUE(pixels);
    // Copied because the surface is destroyed on return.
    return std::vector<uint8_t>(pixels->begin(), pixels->end());
}

TEST(ScreenCapture, ClickRingOnlyForPointsInsideTheSource) {
    const ScreenRect r{0, 0, 64, 64};
    const auto plain = grab(r, {});
    struct Case {
        int32_t x, y;
        // The source is half-open: with a width of 64, x = 63 is the last column inside and 64 is
        // outside. A ring centred on the corner (0, 0) is still drawn in part.
        bool drawn;
    } cases[] = {{32, 32, true}, {0, 0, true}, {64, 10, false}, {10, 64, false}};
    for (const auto& c : cases) {
        ClickHighlight ring{true, c.x, c.y, 0x00FF00FF};
        EXPECT_EQ(grab(r, ring) != plain, c.drawn) << c.x << "," << c.y;
    }
}

TEST(ScreenCapture, RingColourLandsOnItsCircle) {
    const ScreenRect r{0, 0, 64, 64};
    ClickHighlight ring{true, 32, 32, RGB(255, 0, 0)};
    const auto pixels = grab(r, ring);
    // The circle's leftmost point: x = 32 - 15 (the pen straddles it), y = 32.
    bool found = false;
    for (int x = 15; x <= 19; ++x) {
        const uint8_t* p = pixels.data() + (32 * 64 + x) * 4;
        // Bytes are blue, green, red, so RGB(255, 0, 0) shows up as 0, 0, 255.
        if (p[0] == 0 && p[1] == 0 && p[2] == 255) found = true;
    }
    EXPECT_TRUE(found);
}

}  // namespace
}  // namespace zelmot
