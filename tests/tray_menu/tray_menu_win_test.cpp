/*
 * Opens the real popup menu on its own thread, drives it with posted keys and checks both the
 * pixels on screen and the commands it sends. Each pass starts the thread, waits for the menu
 * window, presses keys, joins the thread and then reads the channel. The joins matter for the
 * order: the window is found by class alone, so one menu has to be gone before the next is looked
 * for.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "base/image_codecs.h"
#include "base/platform.h"
#include "support/screen_grab_win.h"
#include "tray_menu/tray_menu_paint.h"
#include "tray_menu/tray_menu_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

// The system's popup menu window, once it is on screen.
HWND wait_for_popup_menu() {
    // 500 tries 20 ms apart, so about ten seconds before giving up with null.
    for (int i = 0; i < 500; ++i) {
        // "#32768" is the window class Windows uses for menus. The window can exist shortly before
        // it is shown, hence the visibility check as well.
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup && IsWindowVisible(popup)) return popup;
        std::this_thread::sleep_for(20ms);
    }
    return nullptr;
}

RgbaBitmap grab_client(HWND window) {
    RECT rc{};
    GetClientRect(window, &rc);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // A client rectangle starts at 0, 0, so its right and bottom are the width and height to add
    // to the origin on screen.
    return test::grab_screen({origin.x, origin.y, origin.x + rc.right, origin.y + rc.bottom});
}

struct Box {
    // The box starts inside out, so the first matching pixel sets all four sides, and an x1 still
    // at -1 means that none matched. Inclusive edges explain the + 1: 3 to 187 is 185 wide.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = -1, y1 = -1;  // inclusive
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// Colours must match exactly and alpha is ignored. The result encloses each match in the picture,
// so stray pixels of that colour would widen it.
std::optional<Box> colour_box(const RgbaBitmap& image, Rgb colour) {
    Box box;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const Rgba8 p = image.at(x, y);
            if (p.r == colour.r && p.g == colour.g && p.b == colour.b) {
                box.x0 = std::min(box.x0, x), box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x), box.y1 = std::max(box.y1, y);
            }
        }
    }
    if (box.x1 < 0) return std::nullopt;
    return box;
}

std::vector<AppCommand> drain(CommandReceiver& rx) {
    std::vector<AppCommand> out;
    // Takes what is there now without waiting. The tests call it after joining the menu thread,
    // when everything it sent has arrived.
    for (auto got = rx.try_recv(); got.has_value(); got = rx.try_recv()) out.push_back(*got.value);
    return out;
}

// Keys go to the menu's own message loop, which reads every message of its thread.
void press(HWND popup, WPARAM key) {
    PostMessageW(popup, WM_KEYDOWN, key, 1);
    // Repeat count 1, with the two top bits that a key-up message carries: the key was down before
    // and is now being released.
    PostMessageW(popup, WM_KEYUP, key, 0xC0000001);
}

TEST(TrayMenuWindow, ShowsTenDrawnRowsAndReportsTheChoiceAfterClosing) {
    const auto metrics = tray_menu_metrics(1.0f);
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const auto palette = tray_menu_palette(dark);
        auto [tx, rx] = make_channel<AppCommand>();
        std::thread menu(run_tray_menu_thread, tx, RepaintHandle(), std::nullopt, 120, 80, dark, false);
        // The thread holds its own copy of the sender; the test gives up the one it no longer
        // needs.
        tx.reset();
        HWND popup = wait_for_popup_menu();
        ASSERT_NE(popup, nullptr) << "no popup menu appeared";
        RECT rc{};
        GetClientRect(popup, &rc);
        // Seven items and three separators, inside the system's own margins (equal above and
        // below); the system may also widen the items.
        const int rows_height = 7 * metrics.item_height + 3 * metrics.separator_height;
        // The rows take 7 * 38 + 3 * 7 = 287 pixels. Halving cuts an odd remainder down, so the
        // equality below fails when the space isn't the same above and below: 294 gives margin 3,
        // and 287 + 6 is 293.
        const int margin = (rc.bottom - rows_height) / 2;
        EXPECT_GE(margin, 0);
        EXPECT_LE(margin, 8);
        EXPECT_EQ(rc.bottom, rows_height + 2 * margin);
        EXPECT_GE(rc.right, metrics.item_width);

        // Down four times: "Показать", "Скриншот", "Видео", then the quiet-mode row (row 4).
        for (int i = 0; i < 4; ++i) press(popup, VK_DOWN);
        std::optional<Box> lit;
        RgbaBitmap shot;
        // Keys are handled on the other thread, so the screen is polled for up to about five
        // seconds until the fourth item is lit. The third item's box starts at margin + 84 and the
        // fourth's at margin + 122; with a margin of at most 8, the limit of 114 tells them apart.
        for (int i = 0; i < 250 && !(lit && lit->y0 > 3 * metrics.item_height); ++i) {
            std::this_thread::sleep_for(20ms);
            shot = grab_client(popup);
            lit = colour_box(shot, palette.highlight);
        }
        ASSERT_TRUE(lit.has_value()) << "no highlighted row";
        // The rounded box: inset 3 left and right, 1 top and bottom, on the fourth item row
        // (below three items and one separator).
        EXPECT_EQ(lit->height(), metrics.item_height - 2);
        EXPECT_GE(lit->width(), metrics.item_width - 6);
        EXPECT_LE(lit->width(), rc.right - 6);
        // 114 for three items, 7 for the separator and 1 for the inset put the top edge at margin
        // + 122.
        EXPECT_EQ(lit->y0, margin + 3 * metrics.item_height + metrics.separator_height + 1);
        if (auto dir = env_path("ZELMOT_SHOTS")) {
            EXPECT_TRUE(write_image_file(*dir / (dark ? "tray-menu-dark.png" : "tray-menu-light.png"), shot));
        }
        press(popup, VK_RETURN);
        // After the join the thread has finished reporting, and its menu can't be mistaken for the
        // one of the next pass.
        menu.join();
        EXPECT_EQ(drain(rx), (std::vector<AppCommand>{command(AppCommandTag::TrayMenuClosed),
                                                      command(AppCommandTag::ToggleQuietMode)}));
    }
}

// This menu is opened with a recording label; closing it without a choice still sends no command
// for that row.
TEST(TrayMenuWindow, EscapeSendsOnlyClosed) {
    auto [tx, rx] = make_channel<AppCommand>();
    std::thread menu(run_tray_menu_thread, tx, RepaintHandle(), std::optional<std::string>("Остановить запись"), 300,
                     200, false, true);
    tx.reset();
    HWND popup = wait_for_popup_menu();
    ASSERT_NE(popup, nullptr);
    press(popup, VK_ESCAPE);
    menu.join();
    EXPECT_EQ(drain(rx), (std::vector<AppCommand>{command(AppCommandTag::TrayMenuClosed)}));
}

}  // namespace
}  // namespace zelmot
