// The whole program reading text on the test bed, driven like a user: a window of this test
// (another process, as the windows of other programs are) shows a Russian and an English
// line; the hotkey and a drag capture them, Ctrl+Shift+T in the editor opens "Распознавание
// текста — Zelmot", which reads them through the bed's recognizer. Its status line is read
// back with the same recognizer from the window's pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "base/image_codecs.h"
#include "base/png_writer.h"
#include "base/text_encoding.h"
#include "capture/region_selection_win.h"
#include "editor/editor_canvas.h"
#include "editor/editor_document.h"
#include "editor/font_face.h"
#include "editor/window/editor_layout.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_engine_win.h"
#include "support/pattern_desktop_win.h"
#include "support/program_driver_win.h"
#include "support/screen_grab_win.h"
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::empty_clipboard;
using test::has_keyboard;
using test::kEditorTitle;
using test::visible_window;
using test::wait_until;

const wchar_t* const kOcrTitle = L"Распознавание текста — Zelmot";
constexpr char kRussianLine[] = "Zelmot распознаёт текст";
constexpr char kEnglishLine[] = "A line in English";

// Where the window's controls are at its inner size of 570 × 420 points (one pixel each on
// the bed): the body's layout with a 20-point margin and the footer's pills at the right.
constexpr POINT kLanguageBox{150, 103};
constexpr POINT kEnglishRow{106, 182};  // the list's third row, «Английский»
constexpr POINT kRecognize{315, 104};
constexpr POINT kCopy{475, 390};
constexpr RECT kStatusLine{20, 50, 550, 84};
constexpr RECT kTextBox{20, 147, 550, 345};

// The selection: the two lines and some white around them.
constexpr RECT kSelection{560, 330, 1180, 520};

// A white screen with the two lines in the interface font.
RgbaBitmap text_picture(const ScreenRect& screen) {
    RgbaBitmap image(screen.width(), screen.height(), {255, 255, 255, 255});
    auto bytes = read_system_font();
    if (const FontPtr font = bytes ? FontFace::parse(std::move(*bytes)) : nullptr) {
        draw_text(image, *font, kSelection.left + 30, kSelection.top + 30, 44, kRussianLine, {0, 0, 0, 255});
        draw_text(image, *font, kSelection.left + 30, kSelection.top + 100, 44, kEnglishLine, {0, 0, 0, 255});
    }
    return image;
}

std::optional<std::string> clipboard_text() {
    if (!OpenClipboard(nullptr)) return std::nullopt;
    std::optional<std::string> text;
    if (HANDLE h = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(h))) {
            text = utf16_to_utf8_lossy(chars);
            GlobalUnlock(h);
        }
    }
    CloseClipboard();
    return text;
}

// A point of the window's inner area on the screen.
POINT on_screen(HWND window, POINT client) {
    ClientToScreen(window, &client);
    return client;
}

// The pixels of a part of the window's inner area as the screen shows them.
RgbaBitmap grab(HWND window, const RECT& client) {
    const POINT origin = on_screen(window, {client.left, client.top});
    return test::grab_screen(
        {origin.x, origin.y, origin.x + client.right - client.left, origin.y + client.bottom - client.top});
}

// What a part of the window shows, read by the bed's recognizer in this process.
std::string read_back(HWND window, const RECT& client) {
    const OcrOutcome outcome = recognize_text(grab(window, client), "ru-RU");
    if (const auto* text = std::get_if<OcrText>(&outcome)) return text->text;
    return "(" + std::get<OcrFailed>(outcome).text + ")";
}
std::string status_line(HWND window) { return read_back(window, kStatusLine); }

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class OcrProgram : public ::testing::Test {
protected:
    // Starts the program with `ocr_language` set, with `environment` for the bed's recognizer
    // in it, and with `file` to open when given.
    void start(const std::string& ocr_language, std::optional<test::ScopedEnv>* environment = nullptr,
               const std::filesystem::path& file = {}) {
        Settings settings = make_default_settings();
        settings.screenshot_dir = settings_dir_.path() / "shots";
        settings.ocr_language = ocr_language;
        ASSERT_TRUE(test::save_program_settings(settings_dir_.path(), settings));
        empty_clipboard();
        // The bed's recognizer holds a recognition while the file is missing.
        std::ofstream(release_).put('1');
        test::ScopedEnv hold("ZELMOT_OCR_BED_HOLD", release_);
        program_.emplace(ZELMOT_PROGRAM, settings_dir_.path(), file);
        if (environment) environment->reset();
        ASSERT_TRUE(program_->started());
        ASSERT_TRUE(test::main_window_moved_to({0, 0})) << "no main window";
        // The tray's window takes the keyboard when it first shows: before the editor does.
        ASSERT_TRUE(wait_until([&] { return test::bed_shows(test::kBedTrayName); })) << "no tray icon";
    }

    // The hotkey and a drag over the two lines with the bed's pointer: the editor, once it is
    // on the screen and has the keyboard, as a person starts to use it.
    HWND capture() {
        const bool overlay = test::open_overlay_by_hotkey();
        EXPECT_TRUE(overlay) << "the hotkey did not start the overlay";
        if (!overlay) return nullptr;
        EXPECT_TRUE(wait_until([&] { return test::bed_shows(test::kBedOverlayName); })) << "the overlay is not on the screen";
        desktop_.to_bottom();
        EXPECT_TRUE(test::bed_drag({kSelection.left, kSelection.top}, {kSelection.right, kSelection.bottom}));
        HWND editor = test::wait_for_window(nullptr, kEditorTitle);
        EXPECT_TRUE(editor) << "the selection did not open the editor";
        EXPECT_TRUE(wait_until([&] {
            return test::bed_shows(test::kBedEditorName) && !test::bed_shows(test::kBedOverlayName);
        })) << "the overlay stayed";
        EXPECT_TRUE(wait_until([&] { return has_keyboard(editor); })) << "the editor has no keyboard focus";
        return editor;
    }

    // Ctrl+Shift+T on the bed's keyboard in the editor: the text-recognition window, once it
    // has the keyboard.
    HWND recognize_from_editor(HWND editor) {
        EXPECT_TRUE(wait_until([&] { return has_keyboard(editor); })) << "the editor has no keyboard focus";
        EXPECT_TRUE(test::bed_key("ctrl+shift+t"));
        HWND window = test::wait_for_window(nullptr, kOcrTitle);
        EXPECT_TRUE(window) << "Ctrl+Shift+T did not open the text-recognition window";
        if (window) EXPECT_TRUE(wait_until([&] { return has_keyboard(window); })) << "it has no keyboard focus";
        return window;
    }

    // «Скопировать текст» until the clipboard holds text: the recognised text, once the
    // recognition finished (the button is disabled before).
    std::optional<std::string> copied_text(HWND window) {
        std::optional<std::string> text;
        wait_until([&] {
            test::bed_click(on_screen(window, kCopy));
            text = clipboard_text();
            return text && !text->empty();
        });
        return text;
    }

    // A pixel short of the screen's width, so that the window manager does not take it for a
    // full-screen window, which it keeps above every other window while it has the keyboard.
    test::DesktopWindow desktop_{test::primary_screen(), text_picture(test::primary_screen()),
                                 {.class_name = L"ZelmotTestText", .title = L"text", .width_short = 1}};
    test::TempDir settings_dir_{"zelmot-ocr"};
    test::TempDir hold_dir_{"zelmot-ocr-hold"};
    std::filesystem::path release_ = hold_dir_.path() / "release";
    std::optional<test::Program> program_;
};

TEST_F(OcrProgram, ReadsTheCapturedLinesCopiesThemAndReadsAgainInEnglish) {
    start("ru-RU");
    HWND editor = capture();
    ASSERT_TRUE(editor);
    HWND window = recognize_from_editor(editor);
    ASSERT_TRUE(window);

    const std::optional<std::string> russian = copied_text(window);
    ASSERT_TRUE(russian) << "«Скопировать текст» never put the text on the clipboard";
    EXPECT_EQ(*russian, std::string(kRussianLine) + "\n" + kEnglishLine);
    const std::string done = status_line(window);
    EXPECT_TRUE(contains(done, "Готово") && contains(done, "русский")) << done;

    // «Английский», then «Распознать»: the recognition runs again in en-US.
    empty_clipboard();
    // The list opens over the text box and closes again when a row is chosen.
    const RECT row{kEnglishRow.x - 40, kEnglishRow.y - 6, kEnglishRow.x + 40, kEnglishRow.y + 6};
    const RgbaBitmap closed = grab(window, row);
    ASSERT_TRUE(test::bed_click(on_screen(window, kLanguageBox)));
    ASSERT_TRUE(wait_until([&] { return !(grab(window, row) == closed); })) << "the language list did not open";
    ASSERT_TRUE(test::bed_click(on_screen(window, kEnglishRow)));
    ASSERT_TRUE(wait_until([&] { return grab(window, row) == closed; })) << "the language list did not close";
    ASSERT_TRUE(test::bed_click(on_screen(window, kRecognize)));
    const std::optional<std::string> second = copied_text(window);
    ASSERT_TRUE(second);
    EXPECT_TRUE(contains(*second, kEnglishLine)) << *second;
    const std::string in_english = status_line(window);
    EXPECT_TRUE(contains(in_english, "Готово") && contains(in_english, "English")) << in_english;
}

TEST_F(OcrProgram, EscapeWhileRunningClosesTheWindowAndTheLateOutcomeIsDropped) {
    start("ru-RU");
    HWND editor = capture();
    ASSERT_TRUE(editor);
    std::filesystem::remove(release_);  // the next recognition waits
    HWND window = recognize_from_editor(editor);
    ASSERT_TRUE(window);
    EXPECT_TRUE(contains(status_line(window), "Распознавание")) << "running";

    ASSERT_TRUE(test::bed_key("Escape"));
    EXPECT_TRUE(wait_until([] { return !visible_window(nullptr, kOcrTitle); })) << "Escape did not close it";
    std::ofstream(release_).put('1');  // the recognition ends now, with nobody to take it
    std::this_thread::sleep_for(1500ms);  // what would show, shows by then
    EXPECT_FALSE(visible_window(nullptr, kOcrTitle)) << "the late outcome opened the window again";
    EXPECT_TRUE(visible_window(nullptr, kEditorTitle)) << "the editor stays";

    // The next recognition starts afresh and finishes.
    window = recognize_from_editor(editor);
    ASSERT_TRUE(window);
    const std::optional<std::string> text = copied_text(window);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(kRussianLine) + "\n" + kEnglishLine);
}

// The two lines as an image file, as the selection would capture them.
std::filesystem::path write_lines_file(const std::filesystem::path& folder) {
    const RgbaBitmap lines = sub_image(text_picture(test::primary_screen()), kSelection.left, kSelection.top,
                                       kSelection.right - kSelection.left, kSelection.bottom - kSelection.top);
    const std::filesystem::path file = folder / "lines.png";
    if (const auto png = write_png(lines)) {
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png->data()), std::streamsize(png->size()));
    }
    return file;
}

// The editor's recognition button on the screen: the third of its output actions (38 points,
// 4 apart) beside the image of `file_image` opened in `editor`, as its layout places them.
std::optional<POINT> recognition_button(HWND editor, const RgbaBitmap& file_image) {
    RECT client{};
    if (!GetClientRect(editor, &client)) return std::nullopt;
    auto doc = make_document_from_file(file_image);
    if (!doc) return std::nullopt;
    const RectF content = RectF::from_edges(0, 0, float(client.right), float(client.bottom));
    const RectF image = place_canvas_image(*doc, canvas_available_rect(content), 1.0f).image;
    const EditorPanelPlacement panels = place_editor_panels(image, content);
    return on_screen(editor, {LONG(panels.side + 19), LONG(panels.output_top + 19 + 42 * 2)});
}

// The user clicks into the empty text box with the bed's own pointer while the recognition
// runs; the result arrives while the box has the keyboard, and shows there and copies. The
// image comes from a file, as when it is opened with the program (the tests above start from
// a selection).
TEST_F(OcrProgram, AResultArrivingWhileTheUserIsInTheTextBoxShowsThereAndCopies) {
    const std::filesystem::path file = write_lines_file(settings_dir_.path());
    start("ru-RU", nullptr, file);
    std::filesystem::remove(release_);  // the recognition waits
    HWND editor = test::wait_for_window(nullptr, kEditorTitle);
    ASSERT_TRUE(editor) << "the file did not open in the editor";
    auto image = read_image_file(file);
    ASSERT_TRUE(image) << image.error();
    const std::optional<POINT> recognize = recognition_button(editor, *image);
    ASSERT_TRUE(recognize);
    // Once the button is on screen, over the desktop's picture.
    const Rgba8 desktop = text_picture(test::primary_screen()).at(recognize->x, recognize->y);
    ASSERT_TRUE(wait_until([&] {
        return test::grab_screen({recognize->x, recognize->y, recognize->x + 1, recognize->y + 1}).at(0, 0) != desktop;
    })) << "no recognition button beside the image";
    ASSERT_TRUE(test::bed_click(*recognize));
    HWND window = test::wait_for_window(nullptr, kOcrTitle);
    ASSERT_TRUE(window) << "the button did not open the text-recognition window";
    std::string status;
    ASSERT_TRUE(wait_until([&] { return contains(status = status_line(window), "Распознавание"); })) << status;

    const RgbaBitmap empty_box = grab(window, kTextBox);
    const POINT box = on_screen(window, {(kTextBox.left + kTextBox.right) / 2, (kTextBox.top + kTextBox.bottom) / 2});
    ASSERT_TRUE(test::bed_click(box));
    // The caret shows once the box has the keyboard.
    ASSERT_TRUE(wait_until([&] { return !(grab(window, kTextBox) == empty_box); })) << "the click did not reach the box";

    std::ofstream(release_).put('1');
    EXPECT_TRUE(wait_until([&] { return contains(status = status_line(window), "Готово"); })) << status;
    // Read back in Russian, the English line's capital A may come out Cyrillic.
    std::string shown;
    EXPECT_TRUE(wait_until([&] {
        shown = read_back(window, kTextBox);
        return contains(shown, kRussianLine) && contains(shown, "line in English");
    })) << "the box shows: " << shown;

    std::optional<std::string> copied;
    ASSERT_TRUE(test::bed_click(on_screen(window, kCopy)));
    EXPECT_TRUE(wait_until([&] { return (copied = clipboard_text()) && !copied->empty(); }))
        << "«Скопировать текст» put nothing on the clipboard";
    EXPECT_EQ(copied.value_or(""), std::string(kRussianLine) + "\n" + kEnglishLine);
}

TEST_F(OcrProgram, WithoutTheRecognizerTheWindowShowsTheLanguageMessage) {
    std::optional<test::ScopedEnv> off;
    off.emplace("ZELMOT_OCR_BED", std::filesystem::path(L"off"));  // for the program only
    start("ru-RU", &off);
    HWND editor = capture();
    ASSERT_TRUE(editor);
    HWND window = recognize_from_editor(editor);
    ASSERT_TRUE(window);
    std::string status;
    EXPECT_TRUE(wait_until([&] { return contains(status = status_line(window), "недоступен"); }))
        << "status: " << status;
    EXPECT_TRUE(contains(status, "ru-RU")) << status;
    ASSERT_TRUE(test::bed_click(on_screen(window, kCopy)));
    EXPECT_FALSE(clipboard_text()) << "nothing to copy";
}

}  // namespace
}  // namespace zelmot
