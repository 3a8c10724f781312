#include <gtest/gtest.h>

#include "pinned/pin_geometry.h"

namespace zelmot {
namespace {

TEST(PinGeometry, FirstFitStaysWithinLimitsAndNeverEnlarges) {
    struct Case {
        uint32_t w, h;
        Size display, outer;
    };
    const Case cases[] = {
        {1600, 900, {800, 450}, {816, 489}},  // width-limited
        {400, 1200, {200, 600}, {216, 639}},  // height-limited
        {300, 200, {300, 200}, {316, 239}},   // small: kept
        {800, 600, {800, 600}, {816, 639}},
        {1001, 3, {800, 2}, {816, 41}},        // 2.397.. rounds to 2
        {3, 1001, {2, 600}, {18, 639}},
        {1, 1, {1, 1}, {17, 40}},
        {0, 0, {0, 0}, {16, 39}},              // empty image: no NaN size
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const Size d = pin_display_size(c.w, c.h);
        EXPECT_EQ(d, c.display);
        EXPECT_EQ(pin_outer_size(d), c.outer);
    }
}

TEST(PinGeometry, WheelZoomClampsEachSideOnItsOwn) {
    Size outer{816, 489};
    EXPECT_EQ(pin_wheel_size(outer, 120), (Size{913, 547}));
    EXPECT_EQ(pin_wheel_size(outer, -120), (Size{728, 436}));
    EXPECT_EQ(pin_wheel_size(outer, 0), (Size{728, 436}));  // zero counts as down

    Size up = outer;
    for (int i = 0; i < 20; ++i) up = pin_wheel_size(up, 120);
    EXPECT_EQ(up, (Size{3600, 2400}));  // aspect ratio changes at the limit

    Size down = outer;
    for (int i = 0; i < 40; ++i) down = pin_wheel_size(down, -120);
    EXPECT_EQ(down, (Size{100, 100}));
}

TEST(PinGeometry, ImageIsFittedAndCentredInTheClientArea) {
    struct Case {
        int32_t cw, ch;
        uint32_t iw, ih;
        Rect want;  // the image in the client area
    };
    const Case cases[] = {
        {800, 450, 1600, 900, {0, 0, 800, 450}},     // exact first fit
        {1000, 450, 1600, 900, {100, 0, 800, 450}},  // wider: bars left and right
        {800, 650, 1600, 900, {0, 100, 800, 450}},   // taller: bars top and bottom
        {600, 400, 300, 200, {0, 0, 600, 400}},      // enlarged
        {601, 400, 300, 200, {0, 0, 600, 400}},      // odd spare pixel: integer division
        {0, 0, 300, 200, {0, 0, 0, 0}},              // minimised
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.cw << "x" << c.ch);
        EXPECT_EQ(pin_image_in_client({c.cw, c.ch}, c.iw, c.ih), c.want);
    }
}

TEST(PinGeometry, MenuCommands) {
    const Size display{800, 450};
    struct Case {
        uint32_t command;
        PinMenuEffect want;
    };
    const Case cases[] = {
        {1, {true, true, std::nullopt}},  // back to the editor, window destroyed
        {2, {false, false, Size{816, 489}}},
        {3, {false, true, std::nullopt}},
        {0, {}},   // menu dismissed
        {42, {}},  // unknown id
    };
    for (const Case& c : cases) EXPECT_EQ(pin_menu_effect(c.command, display), c.want) << c.command;

    ASSERT_EQ(std::size(kPinMenu), 3u);
    EXPECT_EQ(kPinMenu[0].text, "Вернуть в редактор");
    EXPECT_EQ(kPinMenu[1].text, "Сбросить масштаб");
    EXPECT_EQ(kPinMenu[2].text, "Закрыть");
}

}  // namespace
}  // namespace zelmot
