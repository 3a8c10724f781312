// The whole program on the test bed, driven like a user: the hotkey, a drag in the overlay,
// then the editor over the selected region with its drawing, copying, saving, pinning and
// closing. The desktop under it is a window of this test (another process, as the windows of
// other programs are) painted with a pattern whose every pixel is known.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/image_codecs.h"
#include "base/text_encoding.h"
#include "capture/region_selection_win.h"
#include "editor/window/editor_layout.h"
#include "support/pattern_desktop_win.h"
#include "support/program_driver_win.h"
#include "support/screen_grab_win.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::empty_clipboard;
using test::grab_screen;
using test::kEditorTitle;
using test::pattern_at;
using test::press;
using test::visible_window;
using test::wait_until;

// The editor's pace for the pointer: a shorter rest after each move, a drag in four steps.
constexpr auto kSettle = 40ms;
void drag(POINT from, POINT to) { test::drag(from, to, 4, kSettle); }
void click(POINT at) { test::click_at(at.x, at.y, kSettle); }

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

// Runs a program of the test bed's host system (Wine starts those too) without waiting for it.
bool run_host_tool(const std::wstring& command_line) {
    PROCESS_INFORMATION info{};
    if (!test::start_process(command_line, info)) return false;
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);
    return true;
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
    }

    // The hotkey, then a drag over the selection: the editor once it is on screen.
    HWND capture() {
        const bool overlay = test::open_overlay_by_hotkey();
        EXPECT_TRUE(overlay) << "the hotkey did not start the overlay";
        if (!overlay) return nullptr;
        drag({kSelection.left, kSelection.top}, {kSelection.right, kSelection.bottom});
        HWND editor = test::wait_for_window(nullptr, kEditorTitle);
        EXPECT_TRUE(editor) << "the selection did not open the editor";
        EXPECT_TRUE(wait_until([] { return !FindWindowW(kSelectionWindowClass, nullptr); })) << "the overlay stayed";
        // Its first frames: the panels are shown once the toolbar is on screen.
        const POINT close = action_button(panels().side, panels().top, 0);
        EXPECT_TRUE(wait_until([&] { return covered_pixels({close.x - 5, close.y - 5, close.x + 5, close.y + 5}) > 0; }))
            << "no window actions beside the image";
        std::this_thread::sleep_for(200ms);
        return editor;
    }

    // An arrow across the image with the default tool, in image pixels from (50, 50) to (200, 150).
    static void draw_arrow() {
        drag({kSelection.left + 50, kSelection.top + 50}, {kSelection.left + 200, kSelection.top + 150});
        std::this_thread::sleep_for(300ms);
    }

    static bool editor_gone() { return visible_window(nullptr, kEditorTitle) == nullptr; }

    std::vector<std::filesystem::path> saved_files() const {
        std::vector<std::filesystem::path> names;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(save_folder_, ec)) names.push_back(entry.path());
        return names;
    }

    test::DesktopWindow desktop_{test::primary_screen(), test::pattern_picture(test::primary_screen())};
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
    // A user's own keyboard: the key presses go through the X server to the focused window.
    ASSERT_TRUE(run_host_tool(L"Z:\\usr\\bin\\xdotool key ctrl+c"));
    ASSERT_TRUE(wait_until(editor_gone)) << "Ctrl+C did not reach the editor: it has no keyboard focus";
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
    press({VK_CONTROL}, 'S');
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
    press({}, VK_ESCAPE);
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
    click(chevron);
    ASSERT_TRUE(wait_until([&] { return menu_shown() > 0; })) << "the variants menu did not open";
    press({}, VK_ESCAPE);
    EXPECT_TRUE(wait_until([&] { return menu_shown() == 0; })) << "Escape left the menu open";
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(editor_gone()) << "Escape with the menu open closed the editor";
    press({VK_CONTROL}, 'C');
    ASSERT_TRUE(wait_until(editor_gone));
    const ClipboardImages clip = read_clipboard();
    ASSERT_TRUE(clip.dib);
    EXPECT_GT(red_near(*clip.dib, 125, 100), 0) << "the arrow was kept";
}

TEST_F(EditorProgram, ClicksBetweenThePanelsReachTheWindowBelow) {
    ASSERT_TRUE(capture());
    const int before = desktop_.clicks();
    // Between the image's right edge (with its handles) and the window actions.
    const POINT gap{kSelection.right + 14, kSelection.top + 20};
    click(gap);
    EXPECT_TRUE(wait_until([&] { return desktop_.clicks() > before; })) << "the click stayed in the editor";
    EXPECT_FALSE(editor_gone());
    // A click on the image is the editor's.
    const int after_gap = desktop_.clicks();
    click({kSelection.left + 150, kSelection.top + 100});
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(desktop_.clicks(), after_gap);
}

TEST_F(EditorProgram, ThePinButtonOpensAPinnedWindow) {
    ASSERT_TRUE(capture());
    click(action_button(panels().side, panels().top, 1));
    EXPECT_TRUE(wait_until([] { return visible_window(L"ZelmotikPin", nullptr) != nullptr; })) << "no pinned window";
    EXPECT_TRUE(wait_until(editor_gone)) << "pinning closes the editor";
}

TEST_F(EditorProgram, ACancelledSaveAsKeepsTheEditorOpen) {
    ASSERT_TRUE(capture());
    press({VK_CONTROL, VK_SHIFT}, 'S');
    HWND dialog = nullptr;
    ASSERT_TRUE(wait_until([&] { return (dialog = foreign_dialog()) != nullptr; })) << "no save dialog";
    EXPECT_EQ(GetWindow(dialog, GW_OWNER), visible_window(nullptr, kEditorTitle)) << "the editor owns the dialog";
    PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(wait_until([] { return foreign_dialog() == nullptr; }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(editor_gone());
    EXPECT_TRUE(saved_files().empty());
    // The editor goes on taking its keys.
    press({VK_CONTROL}, 'S');
    EXPECT_TRUE(wait_until(editor_gone));
    EXPECT_EQ(saved_files().size(), 1u);
}

}  // namespace
}  // namespace zelmot
