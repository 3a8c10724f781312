// The whole program on the test bed, driven like a user: the hotkey, a drag in the overlay,
// then the editor over the selected region with its drawing, copying, saving, pinning and
// closing. The pointer and the keys are the bed's own (its X server and window manager), and
// each step waits for what a person would see before acting. The desktop under it is a window
// of this test (another process, as the windows of other programs are) painted with a pattern
// whose every pixel is known.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "base/image_codecs.h"
#include "base/text_encoding.h"
#include "capture/region_selection_win.h"
#include "color_picker/color_picker_win.h"
#include "editor/window/editor_layout.h"
#include "support/pattern_desktop_win.h"
#include "support/program_driver_win.h"
#include "support/screen_grab_win.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using test::empty_clipboard;
using test::grab_screen;
using test::kEditorTitle;
using test::pattern_at;
using test::visible_window;
using test::wait_until;

using test::has_keyboard;
using test::kBedEditorName;
using test::kBedOverlayName;
using test::kBedTrayName;
using test::title_of;

// The clipboard's image in both formats.
struct ClipboardImages {
    std::optional<RgbaBitmap> dib, png;
};

ClipboardImages read_clipboard() {
    ClipboardImages out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(h))) {
            const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
            if (header->biBitCount == 32 && header->biHeight > 0) {
                RgbaBitmap image(header->biWidth, header->biHeight);
                const uint8_t* pixels = bytes + header->biSize;
                for (int32_t y = 0; y < image.height; ++y) {
                    const uint8_t* row = pixels + size_t(image.height - 1 - y) * image.stride();
                    for (int32_t x = 0; x < image.width; ++x) {
                        image.set(x, y, {row[x * 4 + 2], row[x * 4 + 1], row[x * 4], row[x * 4 + 3]});
                    }
                }
                out.dib = std::move(image);
            }
            GlobalUnlock(h);
        }
    }
    if (HANDLE h = GetClipboardData(RegisterClipboardFormatW(L"PNG"))) {
        if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(h))) {
            auto decoded = decode_image(std::span(bytes, GlobalSize(h)), ImageFormat::Png);
            if (decoded) out.png = std::move(*decoded);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return out;
}

// The selection of every test: 300 × 200 pixels at (600, 350).
constexpr RECT kSelection{600, 350, 900, 550};
constexpr RECT kScreen{0, 0, 1280, 800};  // the test bed's one monitor, at one pixel per point

// Where the editor puts its panels around the image, as its layout says.
EditorPanelPlacement panels() {
    return place_editor_panels(RectF::from_edges(float(kSelection.left), float(kSelection.top), float(kSelection.right),
                                                 float(kSelection.bottom)),
                               RectF::from_edges(float(kScreen.left), float(kScreen.top), float(kScreen.right),
                                                 float(kScreen.bottom)));
}
// The centre of the n-th button of an action group (38 points, 4 apart).
POINT action_button(float left, float top, int n) {
    return {LONG(left + 19), LONG(top + 19 + 42 * n)};
}

// Pixels of the screen rectangle that do not show the desktop's pattern.
int covered_pixels(const RECT& r) {
    const RgbaBitmap shot = grab_screen(r);
    int covered = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) covered += shot.at(x, y) != pattern_at(r.left + x, r.top + y);
    }
    return covered;
}

// The first x from `from` towards `to` on row y where the screen leaves the pattern.
std::optional<int> first_covered_x(int y, int from, int to) {
    const RECT row{std::min(from, to), y, std::max(from, to) + 1, y + 1};
    const RgbaBitmap shot = grab_screen(row);
    const int step = from <= to ? 1 : -1;
    for (int x = from; x != to + step; x += step) {
        if (shot.at(x - row.left, 0) != pattern_at(x, y)) return x;
    }
    return std::nullopt;
}

// A visible dialog of another process (the program's save dialog).
HWND foreign_dialog() {
    struct Search {
        HWND found = nullptr;
    } search;
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            wchar_t name[16] = {};
            GetClassNameW(w, name, 16);
            DWORD pid = 0;
            GetWindowThreadProcessId(w, &pid);
            if (std::wstring_view(name) == L"#32770" && IsWindowVisible(w) && pid != GetCurrentProcessId()) {
                reinterpret_cast<Search*>(data)->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Pure red pixels of the image near a point, from an arrow drawn in the default colour.
int red_near(const RgbaBitmap& image, int cx, int cy) {
    int red = 0;
    for (int y = cy - 4; y <= cy + 4; ++y) {
        for (int x = cx - 4; x <= cx + 4; ++x) red += image.contains(x, y) && image.at(x, y) == Rgba8{255, 0, 0, 255};
    }
    return red;
}

// Pixels of the pattern under the selection that the image shows unchanged (inside the red
// frame drawn over the image's edges, away from `skip`).
int pattern_mismatches(const RgbaBitmap& image, const RECT& skip = RECT{}) {
    int bad = 0;
    for (int32_t y = 3; y < image.height - 3; ++y) {
        for (int32_t x = 3; x < image.width - 3; ++x) {
            const int sx = kSelection.left + x, sy = kSelection.top + y;
            if (sx >= skip.left && sx < skip.right && sy >= skip.top && sy < skip.bottom) continue;
            if (image.at(x, y) != pattern_at(sx, sy)) ++bad;
        }
    }
    return bad;
}

class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        save_folder_ = settings_dir_.path() / path_from_utf8("Снимки экрана") / "новые";
        Settings settings = make_default_settings();
        settings.screenshot_dir = save_folder_;
        ASSERT_TRUE(test::save_program_settings(settings_dir_.path(), settings));
        empty_clipboard();
        program_.emplace(ZELMOT_PROGRAM, settings_dir_.path());
        ASSERT_TRUE(program_->started());
        // The main window out of the way of the selection.
        ASSERT_TRUE(test::main_window_moved_to({0, 0})) << "no main window";
        // The tray's window takes the keyboard when it first shows: before the editor does.
        ASSERT_TRUE(wait_until([&] { return test::bed_shows(kBedTrayName); })) << "no tray icon";
    }

    // The hotkey, then a drag over the selection: the editor once it is on screen with its
    // panels and has the keyboard, as a person starts to use it. The hotkey goes in through
    // Wine's own input: X turns Alt+Print Screen into SysRq.
    HWND capture() {
        const bool overlay = test::open_overlay_by_hotkey();
        EXPECT_TRUE(overlay) << "the hotkey did not start the overlay";
        if (!overlay) return nullptr;
        EXPECT_TRUE(wait_until([&] { return test::bed_shows(kBedOverlayName); })) << "the overlay is not on the screen";
        const int clicks_before = desktop_.clicks();
        EXPECT_TRUE(drag({kSelection.left, kSelection.top}, {kSelection.right, kSelection.bottom}));
        HWND editor = test::wait_for_window(nullptr, kEditorTitle);
        EXPECT_TRUE(editor) << "the selection did not open the editor; " << bed_picture(clicks_before);
        EXPECT_TRUE(wait_until([&] { return test::bed_shows(kBedEditorName) && !test::bed_shows(kBedOverlayName); }))
            << "the overlay stayed";
        // Its first frames: the panels are shown once the toolbar is on screen.
        const POINT close = action_button(panels().side, panels().top, 0);
        EXPECT_TRUE(wait_until([&] { return covered_pixels({close.x - 5, close.y - 5, close.x + 5, close.y + 5}) > 0; }))
            << "no window actions beside the image";
        EXPECT_TRUE(wait_until([&] { return has_keyboard(editor); })) << "the editor has no keyboard focus";
        return editor;
    }

    // What the bed shows when a selection went astray: where the pointer is and over which X
    // window, the X focus, Wine's foreground window and whether the desktop took a click.
    std::string bed_picture(int desktop_clicks_before) {
        std::string pointer;
        test::bed_input("getmouselocation", &pointer);
        std::string under;
        test::bed_input("getmouselocation getwindowname", &under);
        return "pointer " + pointer + " over «" + under + "», X focus «" + test::bed_focus_name() + "», foreground «" +
               title_of(GetForegroundWindow()) + "», desktop clicks " + std::to_string(desktop_clicks_before) + " -> " +
               std::to_string(desktop_.clicks()) + (FindWindowW(kSelectionWindowClass, nullptr) ? ", overlay there" : "");
    }

    // A click or a drag over the program's windows. Wine keeps a window order of its own beside
    // the X server's and raises a window it sees exposed: when a window above it goes, the
    // desktop can end up above the overlay or the editor there, though the screen shows them on
    // top, and while a full-screen window is active Wine sends the pointer by its own order. So
    // the desktop first goes back to the bottom, where a desktop stays. A click or a drag ends
    // when the editor has taken its button's release: until then the editor holds the mouse,
    // and the next click would go to it wherever it lands.
    bool click(POINT at) {
        desktop_.to_bottom();
        return test::bed_click(at) && wait_until(editor_let_go);
    }
    bool drag(POINT from, POINT to) {
        desktop_.to_bottom();
        return test::bed_drag(from, to) && wait_until(editor_let_go);
    }
    static bool editor_let_go() {
        HWND editor = FindWindowW(nullptr, kEditorTitle);
        GUITHREADINFO info{};
        info.cbSize = sizeof(info);
        return !editor || (GetGUIThreadInfo(GetWindowThreadProcessId(editor, nullptr), &info) && !info.hwndCapture);
    }

    // An arrow across the image with the default tool, in image pixels from (50, 50) to (200, 150),
    // once it shows.
    void draw_arrow() {
        ASSERT_TRUE(drag({kSelection.left + 50, kSelection.top + 50}, {kSelection.left + 200, kSelection.top + 150}));
        const int cx = kSelection.left + 125, cy = kSelection.top + 100;
        EXPECT_TRUE(wait_until([&] { return red_near(grab_screen({cx - 4, cy - 4, cx + 5, cy + 5}), 4, 4) > 0; }))
            << "the arrow does not show";
    }

    static bool editor_gone() { return visible_window(nullptr, kEditorTitle) == nullptr; }

    std::vector<std::filesystem::path> saved_files() const {
        std::vector<std::filesystem::path> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(save_folder_, ec)) names.push_back(entry.path());
        return names;
    }

    // A pixel short of the screen's width, so that the window manager does not take it for a
    // full-screen window, which it keeps above every other window while it has the keyboard.
    test::DesktopWindow desktop_{test::primary_screen(), test::pattern_picture(test::primary_screen()),
                                 test::DesktopStyle{.width_short = 1}};
    test::TempDir settings_dir_{"zelmot-editor"};
    std::filesystem::path save_folder_;
    std::optional<test::Program> program_;
};

TEST_F(EditorProgram, AnArrowCopiedWithCtrlCThenASecondCaptureSavedWithCtrlS) {
    ASSERT_TRUE(capture());
    // The image lies exactly over the region it shows: inside its red frame and away from the
    // frame handles the screen still shows the desktop's pixels.
    EXPECT_EQ(covered_pixels({kSelection.left + 6, kSelection.top + 6, kSelection.right - 6, kSelection.bottom - 6}), 0);

    draw_arrow();
    ASSERT_TRUE(test::bed_key("ctrl+c"));
    ASSERT_TRUE(wait_until(editor_gone)) << "Ctrl+C did not reach the editor";
    const ClipboardImages clip = read_clipboard();
    ASSERT_TRUE(clip.dib) << "no CF_DIB";
    ASSERT_TRUE(clip.png) << "no PNG";
    EXPECT_EQ(*clip.dib, *clip.png) << "the two formats differ";
    ASSERT_EQ(clip.dib->width, 300);
    ASSERT_EQ(clip.dib->height, 200);
    EXPECT_GT(red_near(*clip.dib, 125, 100), 0) << "no arrow in the middle of the drag";
    EXPECT_EQ(pattern_mismatches(*clip.dib, {kSelection.left + 30, kSelection.top + 30, kSelection.left + 225,
                                             kSelection.top + 175}),
              0)
        << "away from the arrow the image is the desktop under the selection";

    ASSERT_TRUE(capture());
    EXPECT_TRUE(saved_files().empty());
    ASSERT_TRUE(test::bed_key("ctrl+s"));
    ASSERT_TRUE(wait_until(editor_gone)) << "a saved image closes the editor";
    const auto files = saved_files();
    ASSERT_EQ(files.size(), 1u);
    const std::string name = path_to_display(files[0].filename());
    EXPECT_TRUE(std::regex_match(name, std::regex("Скриншот-[0-9]{13}\\.png"))) << name;
    auto saved = read_image_file(files[0]);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->width, 300);
    EXPECT_EQ(pattern_mismatches(*saved), 0) << "the file holds the desktop under the selection";
}

TEST_F(EditorProgram, EscapeDiscardsButWithAMenuOpenOnlyClosesTheMenu) {
    ASSERT_TRUE(capture());
    draw_arrow();
    ASSERT_TRUE(test::bed_key("Escape"));
    ASSERT_TRUE(wait_until(editor_gone)) << "Escape closes the editor";
    EXPECT_TRUE(saved_files().empty());
    EXPECT_FALSE(read_clipboard().dib) << "nothing was copied";

    ASSERT_TRUE(capture());
    draw_arrow();
    // The tools panel's left edge, then the first group's variants part ("Стрелки"): the
    // panel's margin 6, the handle 20, a gap 8, then a 56-point button whose right 18 open the menu.
    const EditorPanelPlacement p = panels();
    const int row = int(p.tools_y) + 6 + 19;
    const auto panel_left = first_covered_x(row, kSelection.left - 300, int(p.tools_x));
    ASSERT_TRUE(panel_left) << "no tools panel under the image";
    const POINT chevron{*panel_left + 6 + 20 + 8 + 56 - 9, row};
    // The menu opens below the button, or above it when the screen has no room: left of the
    // image either way, where only the desktop shows while it is closed.
    const auto menu_shown = [&] {
        return covered_pixels({chevron.x - 40, row - 80, chevron.x + 40, row - 40}) +
               covered_pixels({chevron.x - 40, row + 40, chevron.x + 40, row + 80});
    };
    EXPECT_EQ(menu_shown(), 0);
    ASSERT_TRUE(click(chevron));
    ASSERT_TRUE(wait_until([&] { return menu_shown() > 0; })) << "the variants menu did not open";
    ASSERT_TRUE(test::bed_key("Escape"));
    EXPECT_TRUE(wait_until([&] { return menu_shown() == 0; })) << "Escape left the menu open";
    // The frame that closed the menu is on the screen: had it closed the editor, the editor
    // would be gone with it.
    EXPECT_FALSE(editor_gone()) << "Escape with the menu open closed the editor";
    ASSERT_TRUE(test::bed_key("ctrl+c"));
    ASSERT_TRUE(wait_until(editor_gone));
    const ClipboardImages clip = read_clipboard();
    ASSERT_TRUE(clip.dib);
    EXPECT_GT(red_near(*clip.dib, 125, 100), 0) << "the arrow was kept";
}

TEST_F(EditorProgram, TheEyedropperHandsTheKeyboardBack) {
    HWND editor = capture();
    ASSERT_TRUE(editor);
    // The palette's items after the panel's margin 6, the handle 20 and a gap 8: five groups
    // of 56 points and a 38-point button 8 apart, a separator 6 from either side, the select
    // group, then the 38-point eyedropper.
    const EditorPanelPlacement p = panels();
    const int row = int(p.tools_y) + 6 + 19;
    const auto panel_left = first_covered_x(row, kSelection.left - 300, int(p.tools_x));
    ASSERT_TRUE(panel_left) << "no tools panel under the image";
    const POINT eyedropper{*panel_left + 6 + 20 + 8 + 375 + 60 + 19, row};
    ASSERT_TRUE(click(eyedropper));
    ASSERT_TRUE(wait_until([&] { return test::bed_shows("^Пипетка: выберите цвет на экране$"); })) << "no colour picker";
    // A pixel of the desktop away from the editor's panels.
    ASSERT_TRUE(test::bed_click({100, 700}));
    ASSERT_TRUE(wait_until([] { return !FindWindowW(kColorPickerWindowClass, nullptr); })) << "the picker stayed";
    EXPECT_TRUE(wait_until([&] { return has_keyboard(editor); })) << "the editor did not take the keyboard back";
    ASSERT_TRUE(test::bed_key("Escape"));
    EXPECT_TRUE(wait_until(editor_gone)) << "Escape did not reach the editor";
}

TEST_F(EditorProgram, ClicksBetweenThePanelsReachTheWindowBelow) {
    ASSERT_TRUE(capture());
    const int before = desktop_.clicks();
    // A click on the image is the editor's; one between the image's right edge (with its
    // handles) and the window actions reaches the desktop, and once it has, so would have
    // the click before it. (A window clicked comes to the front, so the image goes first.)
    const POINT gap{kSelection.right + 14, kSelection.top + 20};
    ASSERT_TRUE(click({kSelection.left + 150, kSelection.top + 100}));
    ASSERT_TRUE(click(gap));
    EXPECT_TRUE(wait_until([&] { return desktop_.clicks() > before; })) << "the click stayed in the editor";
    EXPECT_EQ(desktop_.clicks(), before + 1) << "the click on the image reached the desktop";
    EXPECT_FALSE(editor_gone());
}

TEST_F(EditorProgram, ThePinButtonOpensAPinnedWindowAndTheNextEditorStillTakesTheKeyboard) {
    ASSERT_TRUE(capture());
    ASSERT_TRUE(click(action_button(panels().side, panels().top, 1)));
    HWND pinned = nullptr;
    EXPECT_TRUE(wait_until([&] { return (pinned = visible_window(L"ZelmotikPin", nullptr)) != nullptr; }))
        << "no pinned window";
    EXPECT_TRUE(wait_until(editor_gone)) << "pinning closes the editor";
    ASSERT_TRUE(pinned);
    // The next editor takes the keyboard with the pinned window on the screen.
    ASSERT_TRUE(wait_until([&] { return test::bed_shows("^" + title_of(pinned) + "$"); }));
    ASSERT_TRUE(capture());
    ASSERT_TRUE(test::bed_key("Escape"));
    EXPECT_TRUE(wait_until(editor_gone)) << "Escape did not reach the editor";
    EXPECT_TRUE(visible_window(L"ZelmotikPin", nullptr)) << "the pinned window stays";
}

TEST_F(EditorProgram, ACancelledSaveAsKeepsTheEditorOpen) {
    HWND editor = capture();
    ASSERT_TRUE(editor);
    ASSERT_TRUE(test::bed_key("ctrl+shift+s"));
    HWND dialog = nullptr;
    ASSERT_TRUE(wait_until([&] { return (dialog = foreign_dialog()) != nullptr; })) << "no save dialog";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), editor) << "the editor owns the dialog";
    ASSERT_TRUE(wait_until([&] { return has_keyboard(dialog); })) << "the save dialog has no keyboard focus";
    ASSERT_TRUE(test::bed_key("Escape"));
    ASSERT_TRUE(wait_until([] { return foreign_dialog() == nullptr; })) << "Escape did not close the save dialog";
    // The editor takes the keyboard back and goes on taking its keys.
    EXPECT_TRUE(wait_until([&] { return has_keyboard(editor); })) << "the editor did not take the keyboard back";
    EXPECT_FALSE(editor_gone());
    EXPECT_TRUE(saved_files().empty());
    ASSERT_TRUE(test::bed_key("ctrl+s"));
    EXPECT_TRUE(wait_until(editor_gone));
    EXPECT_EQ(saved_files().size(), 1u);
}

// An image wider than the device's largest texture (16384 at Direct3D 11) shows its pixels,
// from a copy scaled to fit, and is saved at its own size.
TEST_F(EditorProgram, AnOpenedImageWiderThanTheLargestTextureShowsAndSavesWhole) {
    constexpr Rgba8 kLeft{200, 60, 40, 255}, kRight{40, 90, 210, 255};
    RgbaBitmap image(20000, 300, kLeft);
    for (int32_t y = 0; y < image.height; ++y) {
        for (int32_t x = image.width / 2; x < image.width; ++x) image.set(x, y, kRight);
    }
    const std::filesystem::path file = settings_dir_.path() / "wide.png";
    ASSERT_TRUE(write_image_file(file, image));
    program_.reset();
    program_.emplace(ZELMOT_PROGRAM, settings_dir_.path(), file);
    ASSERT_TRUE(program_->started());
    HWND editor = test::wait_for_window(nullptr, kEditorTitle);
    ASSERT_TRUE(editor) << "the image did not open";
    ASSERT_TRUE(wait_until([&] { return test::bed_shows(kBedEditorName); }));
    // The image lies across the middle of the window, a strip some 13 pixels high.
    RECT r{};
    ASSERT_TRUE(GetWindowRect(editor, &r));
    const int middle = r.top + (32 + (r.bottom - r.top) - 113) / 2;
    const auto shown = [&](Rgba8 color) {
        const RgbaBitmap row = grab_screen({r.left, middle, r.right, middle + 1});
        int count = 0;
        for (int32_t x = 0; x < row.width; ++x) count += row.at(x, 0) == color;
        return count;
    };
    EXPECT_TRUE(wait_until([&] { return shown(kLeft) > 100 && shown(kRight) > 100; }))
        << "the image does not show: " << shown(kLeft) << " and " << shown(kRight) << " pixels of its halves";

    EXPECT_TRUE(wait_until([&] { return has_keyboard(editor); })) << "the editor has no keyboard focus";
    ASSERT_TRUE(test::bed_key("ctrl+s"));
    ASSERT_TRUE(wait_until(editor_gone)) << "a saved image closes the editor";
    const auto files = saved_files();
    ASSERT_EQ(files.size(), 1u);
    auto saved = read_image_file(files[0]);
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->width, 20000);
    EXPECT_EQ(saved->height, 300);
    EXPECT_TRUE(*saved == image) << "the saved copy differs";
}

}  // namespace
}  // namespace zelmot
