/*
 * Pins down the tray menu's sizes, painted pixels, rows and reported commands without opening a
 * window. The paint tests go from a scale to metrics, from those and a palette to one item's pixel
 * buffer, and read it back through pixel; many compare with a second, plainer rendering, so that
 * the gradient underneath doesn't have to be known. The row tests build the item list, map a
 * chosen identifier back to a command and read what was reported from a channel.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "tray_menu/tray_menu.h"
#include "tray_menu/tray_menu_paint.h"

namespace zelmot {
namespace {

// Pixels lie row by row from the top, four bytes each in the order blue, green, red, zero, and
// come back as red, green, blue. Each read also checks the zero byte, so the tests that use this
// helper cover it without a check of their own.
Rgb pixel(const std::vector<uint8_t>& bgrx, int32_t width, int32_t x, int32_t y) {
    const uint8_t* p = bgrx.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
    EXPECT_EQ(p[3], 0) << "fourth byte of a DIB pixel stays zero";
    return {p[2], p[1], p[0]};
}

// Halves go outward on both sides of zero: 7 x 1.5 = 10.5 gives 11 and -7 x 1.5 = -10.5 gives -11.
// Not-a-number gives 0, and a product beyond int32_t stops at the nearer limit instead of
// overflowing in the conversion.
TEST(TrayMenuMetrics, ScaleRoundsHalvesAwayFromZeroAndSaturates) {
    struct Case {
        double value;
        float scale;
        int32_t expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {191, 1.0f, 191},  {191, 1.5f, 287},      {7, 1.5f, 11},          {-14, 1.5f, -21},
        {-7, 1.5f, -11},   {3, 1.5f, 5},          {21, 1.25f, 26},        {38, 1.75f, 67},
        {191, nan, 0},     {191, 1e30f, 2147483647}, {-14, 1e30f, -2147483647 - 1}, {32, 0.0f, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scale_tray_metric(c.value, c.scale), c.expected) << c.value << " x " << c.scale;
    }
}

// The not-a-number row shows the lower bounds: each size falls to 0 except the icon size and the
// vertical highlight inset, which stay at 1. The font height is negative at the two real scales,
// and its rounding follows the same rule, -14 x 1.5 = -21.
TEST(TrayMenuMetrics, AllSizesAtOneAndOneAndAHalf) {
    struct Case {
        float scale;
        TrayMenuMetrics m;
    };
    const Case cases[] = {
        {1.0f, {191, 38, 7, -14, 32, 21, 44, 8, 3, 1, 7}},
        {1.5f, {287, 57, 11, -21, 48, 32, 66, 12, 5, 1, 11}},
        {std::numeric_limits<float>::quiet_NaN(), {0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const TrayMenuMetrics m = tray_menu_metrics(c.scale);
        EXPECT_EQ(m.item_width, c.m.item_width);
        EXPECT_EQ(m.item_height, c.m.item_height);
        EXPECT_EQ(m.separator_height, c.m.separator_height);
        EXPECT_EQ(m.font_height, c.m.font_height);
        EXPECT_EQ(m.icon_size, c.m.icon_size);
        EXPECT_EQ(m.icon_centre, c.m.icon_centre);
        EXPECT_EQ(m.text_left, c.m.text_left);
        EXPECT_EQ(m.highlight_radius, c.m.highlight_radius);
        EXPECT_EQ(m.highlight_inset_x, c.m.highlight_inset_x);
        EXPECT_EQ(m.highlight_inset_y, c.m.highlight_inset_y);
        EXPECT_EQ(m.separator_inset, c.m.separator_inset);
        // The first argument says whether the row is a separator. Both kinds share the item width
        // and differ in height alone.
        EXPECT_EQ(measure_tray_menu_item(false, m), (Size{c.m.item_width, c.m.item_height}));
        EXPECT_EQ(measure_tray_menu_item(true, m), (Size{c.m.item_width, c.m.separator_height}));
    }
}

// A zero or negative side must give an empty buffer. The negative width matters most, since
// converted to size_t it would become a huge allocation.
TEST(TrayMenuPaint, EmptyRectangleDrawsNothing) {
    const auto m = tray_menu_metrics(1.0f);
    const auto pal = tray_menu_palette(false);
    EXPECT_TRUE(compose_tray_menu_item({0, 38, 0}, m, pal).empty());
    EXPECT_TRUE(compose_tray_menu_item({191, 0, 0}, m, pal).empty());
    EXPECT_TRUE(compose_tray_menu_item({-5, 38, 0}, m, pal).empty());
}

// Gradient values worked out by hand: t = 0.32·x/W + 0.68·(index + y/H)/N.
TEST(TrayMenuPaint, GradientRunsOverTheWholeMenuByRowIndex) {
    struct Case {
        bool dark;
        uint32_t index;
        int32_t x, y;
        Rgb expected;
    };
    // Row 2 at (95, 19) is 0.32 * 95/191 + 0.68 * 2.5/10 = 0.159162 + 0.17. Dark red there is 38 -
    // 22 * 0.329162 = 30.76 and is expected as 30, so channels are cut down, not rounded.
    const Case cases[] = {
        {false, 0, 0, 0, {255, 255, 255}},   // t = 0
        {true, 0, 0, 0, {38, 48, 66}},
        {false, 2, 95, 19, {245, 247, 250}},  // t = 0.329162
        {true, 2, 95, 19, {30, 39, 55}},
        {false, 9, 190, 37, {226, 232, 240}},  // t = 0.99653: truncation reaches the end colour
        {true, 9, 190, 37, {16, 22, 34}},
    };
    const auto m = tray_menu_metrics(1.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << " row " << c.index << " at " << c.x << "," << c.y);
        // The row's index and the count of 10 are what join separately drawn items into one
        // gradient: the bottom of one row leads into the top of the next.
        const auto px = compose_tray_menu_item({191, 38, c.index, 10}, m, tray_menu_palette(c.dark));
        EXPECT_EQ(pixel(px, 191, c.x, c.y), c.expected);
    }
}

TEST(TrayMenuPaint, HighlightIsARoundedBoxInsetFromTheEdges) {
    const auto m = tray_menu_metrics(1.0f);  // R 8, inset 3 left/right and 1 top/bottom
    const auto pal = tray_menu_palette(false);
    const auto px = compose_tray_menu_item({191, 38, 0, 10, false, true}, m, pal);
    // The same item without the highlight: unlit pixels must equal it exactly, so anything painted
    // outside the box shows up.
    const auto plain = compose_tray_menu_item({191, 38, 0, 10, false, false}, m, pal);
    struct Case {
        int32_t x, y;
        bool lit;
    };
    // The box covers x 3 to 187 and y 1 to 36. The corner cases fit a circle of radius 8 around
    // pixel (11, 9): (11, 1) lies at 0 + 64, on the limit and lit; (10, 1) at 1 + 64, outside; (6,
    // 3) at 25 + 36, inside; (5, 3) at 36 + 36, outside. The bottom right corner mirrors this.
    const Case cases[] = {
        {95, 19, true},  {20, 19, true},  {3, 19, true},    {2, 19, false},  {187, 19, true},
        {188, 19, false}, {95, 1, true},   {95, 0, false},   {95, 36, true},  {95, 37, false},
        {11, 1, true},   {10, 1, false},  {3, 1, false},    {6, 3, true},    {5, 3, false},
        {184, 34, true}, {185, 34, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        if (c.lit) {
            EXPECT_EQ(pixel(px, 191, c.x, c.y), pal.highlight);
        } else {
            EXPECT_EQ(pixel(px, 191, c.x, c.y), pixel(plain, 191, c.x, c.y));
        }
        // The gradient must not hold the highlight colour at these points, or a lit pixel would
        // prove nothing.
        EXPECT_NE(pixel(plain, 191, c.x, c.y), pal.highlight);
    }
    // A separator never lights up.
    const auto sep = compose_tray_menu_item({191, 7, 1, 10, true, true}, m, pal);
    // Row 1 is where a highlight box would begin, and it is clear of the separator's own line at
    // row 3, so a wrongly lit separator shows here.
    EXPECT_NE(pixel(sep, 191, 95, 1), pal.highlight);
}

TEST(TrayMenuPaint, SeparatorLineSitsInTheMiddleBetweenItsInsets) {
    struct Case {
        float scale;
        int32_t height, line_y, first_x, last_x;
    };
    // At scale 1 the line leaves 8 pixels free on the left (0 to 7) and 7 on the right (184 to
    // 190); at 1.5 it leaves 12 and 11. The line's row is the height halved and cut down, 7 / 2 =
    // 3 and 11 / 2 = 5, which is the exact middle of an odd height.
    const Case cases[] = {{1.0f, 7, 3, 8, 183}, {1.5f, 11, 5, 12, 275}};
    for (bool dark : {false, true}) {
        const auto pal = tray_menu_palette(dark);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dark " << dark);
            const auto m = tray_menu_metrics(c.scale);
            const auto px = compose_tray_menu_item({m.item_width, c.height, 5, 10, true}, m, pal);
            for (int32_t y = 0; y < c.height; ++y) {
                for (int32_t x = 0; x < m.item_width; ++x) {
                    const bool on_line = y == c.line_y && x >= c.first_x && x <= c.last_x;
                    // Comparing both ways also fails when the separator colour turns up off the
                    // line. ASSERT ends the test at the first wrong pixel instead of printing a
                    // message for each one.
                    ASSERT_EQ(pixel(px, m.item_width, x, y) == pal.separator, on_line) << x << "," << y;
                }
            }
        }
    }
}

TEST(TrayMenuPaint, IconMaskIsInkedAtItsPlaceAtBothScales) {
    struct Case {
        float scale;
        int32_t left, top;  // the icon square's top-left corner
    };
    // Scale 1: S 32, centre 21 → left 5, top (38-32)/2 = 3. Scale 1.5: S 48, centre 32 → 8, (57-48)/2 = 4.
    const Case cases[] = {{1.0f, 5, 3}, {1.5f, 8, 4}};
    for (bool dark : {false, true}) {
        const auto pal = tray_menu_palette(dark);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "scale " << c.scale << " dark " << dark);
            const auto m = tray_menu_metrics(c.scale);
            const int32_t s = m.icon_size;
            // One coverage byte per cell, row by row, 255 being full ink. Filling the whole square
            // makes its edges visible, so a shift by one pixel is noticed.
            std::vector<uint8_t> mask(size_t(s) * size_t(s), 255);
            mask[0] = 128;  // the top-left cell half covered
            // The same row without a mask gives the colours that lie under and around the icon.
            const auto bare = compose_tray_menu_item({m.item_width, m.item_height, 3, 10}, m, pal);
            const auto px = compose_tray_menu_item({m.item_width, m.item_height, 3, 10, false, false, mask}, m, pal);
            const int32_t w = m.item_width;
            // One cell to the right of the corner, because the corner cell itself is half covered
            // and is checked further down.
            EXPECT_EQ(pixel(px, w, c.left + 1, c.top), pal.ink);
            EXPECT_EQ(pixel(px, w, c.left + s - 1, c.top + s - 1), pal.ink);
            // One pixel beyond each side of the square: left, right, above and below.
            for (auto [x, y] : {std::pair{c.left - 1, c.top}, {c.left + s, c.top}, {c.left, c.top - 1},
                                {c.left, c.top + s}}) {
                EXPECT_EQ(pixel(px, w, x, y), pixel(bare, w, x, y)) << "outside the square " << x << "," << y;
            }
            const Rgb under = pixel(bare, w, c.left, c.top);
            // Coverage 128 leaves 127 of 255 for the colour beneath, and the division cuts down. A
            // channel of 250 under ink 23 gives (31750 + 2944) / 255 = 136. The sum is made in
            // int, so it can't wrap in a byte.
            auto half = [](uint8_t ch, uint8_t ink) { return uint8_t((ch * 127 + ink * 128) / 255); };
            EXPECT_EQ(pixel(px, w, c.left, c.top),
                      (Rgb{half(under.r, pal.ink.r), half(under.g, pal.ink.g), half(under.b, pal.ink.b)}));
        }
    }
}

TEST(TrayMenuPaint, IconLargerThanTheItemIsClippedNotOverrun) {
    const auto m = tray_menu_metrics(1.0f);
    // A full 32 by 32 mask goes into a 20 by 10 item. The icon begins at x 5, so 15 of its columns
    // fit. The highlight is on too, and its box of 14 by 8 is smaller than two radii of 8 in both
    // directions.
    std::vector<uint8_t> mask(32 * 32, 255);
    // 10 pixels high, 20 wide: the icon starts at the top and is cut at both edges.
    const auto px = compose_tray_menu_item({20, 10, 0, 10, false, true, mask}, m, tray_menu_palette(true));
    // ASSERT, because pixel indexes the buffer without a bounds check and would read past a
    // shorter one.
    ASSERT_EQ(px.size(), size_t(20 * 10 * 4));
    EXPECT_EQ(pixel(px, 20, 5, 0), tray_menu_palette(true).ink);
    EXPECT_EQ(pixel(px, 20, 19, 9), tray_menu_palette(true).ink);
}

// The highlight, separator and icon tests take their colours from the palette itself and would
// pass with any distinct ones. The literal values are fixed here.
TEST(TrayMenuPaint, PalettesMatchTheirLooks) {
    const auto light = tray_menu_palette(false);
    const auto dark = tray_menu_palette(true);
    EXPECT_EQ(light.background, (Rgb{242, 245, 246}));
    EXPECT_EQ(light.highlight, (Rgb{198, 219, 245}));
    EXPECT_EQ(light.separator, (Rgb{181, 193, 206}));
    EXPECT_EQ(light.ink, (Rgb{23, 38, 56}));
    EXPECT_EQ(dark.background, (Rgb{32, 38, 48}));
    EXPECT_EQ(dark.highlight, (Rgb{57, 84, 119}));
    EXPECT_EQ(dark.separator, (Rgb{77, 93, 115}));
    EXPECT_EQ(dark.ink, (Rgb{241, 245, 249}));
}

// ---- Rows -----------------------------------------------------------------------------------

struct RowExpectation {
    const char* label;
    // Null means that the row must have no icon.
    const char* icon;
    // An empty tag marks a separator; for such a row the command isn't compared.
    std::optional<AppCommandTag> tag;
};

void expect_rows(const TrayMenuItems& items, const std::array<RowExpectation, kTrayMenuRowCount>& expected) {
    for (size_t i = 0; i < kTrayMenuRowCount; ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const TrayMenuItem& item = items[i];
        EXPECT_EQ(item.label, expected[i].label);
        if (expected[i].icon) {
            // The icon is dereferenced next, so a missing one ends this helper. ASSERT returns
            // from expect_rows alone, and the calling test goes on with its next case.
            ASSERT_NE(item.icon, nullptr);
            EXPECT_EQ(item.icon->id, expected[i].icon);
        } else {
            EXPECT_EQ(item.icon, nullptr);
        }
        EXPECT_EQ(item.separator(), !expected[i].tag.has_value());
        if (expected[i].tag) {
            EXPECT_EQ(item.command, command(*expected[i].tag));
        }
    }
}

// A recording label replaces the video row's text and switches its icon to the stop one, while the
// command stays CaptureVideo: the same command starts, cancels and stops. Quiet mode changes the
// label and icon of the fifth row alone, with or without a recording.
TEST(TrayMenuRows, TenRowsFollowQuietModeAndTheRecording) {
    using T = AppCommandTag;
    struct Case {
        const char* name;
        bool quiet;
        std::optional<std::string> label;
        RowExpectation video, quiet_row;
    };
    const Case cases[] = {
        {"idle, trigger on", false, std::nullopt, {"Видео", "icon-action-video", T::CaptureVideo},
         {"Тихий режим выкл.", "icon-action-speaker-on", T::ToggleQuietMode}},
        {"quiet mode", true, std::nullopt, {"Видео", "icon-action-video", T::CaptureVideo},
         {"Тихий режим вкл.", "icon-action-speaker-off", T::ToggleQuietMode}},
        {"panel waits for its start", false, "Отменить запись", {"Отменить запись", "icon-action-stop", T::CaptureVideo},
         {"Тихий режим выкл.", "icon-action-speaker-on", T::ToggleQuietMode}},
        {"recording, quiet", true, "Остановить запись", {"Остановить запись", "icon-action-stop", T::CaptureVideo},
         {"Тихий режим вкл.", "icon-action-speaker-off", T::ToggleQuietMode}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RowExpectation sep{"", nullptr, std::nullopt};
        expect_rows(build_tray_menu_items(c.quiet, c.label),
                    {{{"Показать", "icon-action-show", T::Show},
                      sep,
                      {"Скриншот", "icon-action-screenshot", T::CaptureScreenshot},
                      c.video,
                      c.quiet_row,
                      sep,
                      {"Настройки", "icon-action-settings", T::ShowPreferences},
                      {"О программе", "icon-action-about", T::ShowAbout},
                      sep,
                      {"Выход", "icon-action-exit", T::Quit}}});
    }
}

// Identifiers are row numbers counted from 1, separators included, because 0 is what a dismissed
// menu returns. Identifier 5 is therefore items[4], the quiet-mode row. Numbers past the tenth
// row, up to the largest uint32_t, must give no command instead of indexing beyond the list.
TEST(TrayMenuRows, ChosenIdentifierMapsToItsRowsCommand) {
    const TrayMenuItems items = build_tray_menu_items(false, std::nullopt);
    struct Case {
        uint32_t identifier;
        std::optional<AppCommand> expected;
    };
    const Case cases[] = {
        {0, std::nullopt},                                    // dismissed
        {1, command(AppCommandTag::Show)},
        {2, std::nullopt},                                    // a separator
        {4, command(AppCommandTag::CaptureVideo)},
        {5, command(AppCommandTag::ToggleQuietMode)},
        {10, command(AppCommandTag::Quit)},
        {11, std::nullopt},
        {0xFFFFFFFF, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(tray_menu_choice(items, c.identifier), c.expected) << c.identifier;
}

class CountingRepaint : public RepaintTarget {
public:
    int count = 0;
    // The source and the delay are ignored; the tests need the number of requests.
    void request_repaint(std::string_view, std::chrono::milliseconds) override { ++count; }
};

// TrayMenuClosed goes out for a dismissed menu as well, and ahead of any choice, so the receiver
// knows the menu is gone before it acts on the command.
TEST(TrayMenuRows, ClosedIsReportedFirstThenTheChoice) {
    struct Case {
        std::optional<AppCommand> chosen;
        std::vector<AppCommand> sent;
    };
    const AppCommand closed = command(AppCommandTag::TrayMenuClosed);
    const Case cases[] = {
        {std::nullopt, {closed}},
        {command(AppCommandTag::CaptureVideo), {closed, command(AppCommandTag::CaptureVideo)}},
    };
    for (const Case& c : cases) {
        auto [tx, rx] = make_channel<AppCommand>();
        // The test keeps its own shared pointer so that it can read the count after the handle has
        // gone.
        auto target = std::make_shared<CountingRepaint>();
        report_tray_menu_result(c.chosen, tx, RepaintHandle(target));
        std::vector<AppCommand> sent;
        for (auto got = rx.try_recv(); got.has_value(); got = rx.try_recv()) sent.push_back(*got.value);
        EXPECT_EQ(sent, c.sent);
        // One repaint for the whole report, whether it carried one command or two.
        EXPECT_EQ(target->count, 1);
    }
    // The application may already be gone: nothing fails.
    auto [tx, rx] = make_channel<AppCommand>();
    // With the receiver dropped first, both sends have nowhere to go, and the default handle has
    // no target to repaint. Returning normally is the whole check.
    rx.reset();
    report_tray_menu_result(command(AppCommandTag::Quit), tx, RepaintHandle());
}

}  // namespace
}  // namespace zelmot
