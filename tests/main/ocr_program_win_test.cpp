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
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <variant>

#include "base/text_encoding.h"
#include "capture/region_selection_win.h"
#include "editor/font_face.h"
#include "ocr/ocr_engine.h"
#include "ocr/ocr_engine_win.h"
#include "program_driver_win.h"
#include "settings/settings_file.h"
#include "test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::click_at;
using test::key_input;
using test::send_inputs;
using test::visible_window;
using test::wait_until;

const wchar_t* const kEditorTitle = L"Zelmot — редактор";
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

// The selection: the two lines and some white around them.
constexpr RECT kSelection{560, 330, 1180, 520};

void press(std::initializer_list<WORD> modifiers, WORD vk) {
    for (WORD m : modifiers) send_inputs({key_input(m, false)});
    send_inputs({key_input(vk, false), key_input(vk, true)});
    for (WORD m : modifiers) send_inputs({key_input(m, true)});
}

// A white window over the whole screen with the two lines in the interface font.
class TextDesktop {
public:
    TextDesktop() {
        std::promise<HWND> made;
        auto future = made.get_future();
        thread_ = std::thread([this, &made] { run(made); });
        window_ = future.get();
    }
    ~TextDesktop() {
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        auto* self = reinterpret_cast<TextDesktop*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        switch (msg) {
        case WM_NCCREATE:
            SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
            break;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (self) self->paint(dc);
            EndPaint(w, &ps);
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    void paint(HDC dc) {
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        RgbaBitmap image(w, h, {255, 255, 255, 255});
        static const FontPtr font = [] {
            auto bytes = read_system_font();
            return bytes ? FontFace::parse(std::move(*bytes)) : nullptr;
        }();
        if (font) {
            draw_text(image, *font, kSelection.left + 30, kSelection.top + 30, 44, kRussianLine, {0, 0, 0, 255});
            draw_text(image, *font, kSelection.left + 30, kSelection.top + 100, 44, kEnglishLine, {0, 0, 0, 255});
        }
        std::vector<uint8_t> bgra(image.pixels.size());
        for (size_t i = 0; i < bgra.size(); i += 4) {
            bgra[i] = image.pixels[i + 2], bgra[i + 1] = image.pixels[i + 1], bgra[i + 2] = image.pixels[i];
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bgra.data(), &info, DIB_RGB_COLORS);
    }
    void run(std::promise<HWND>& made) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &TextDesktop::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"ZelmotTestText";
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(0, wc.lpszClassName, L"text", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                 GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, wc.hInstance, this);
        UpdateWindow(w);
        made.set_value(w);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }

    std::thread thread_;
    HWND window_ = nullptr;
};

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

void empty_clipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// A point of the window's inner area on the screen.
POINT on_screen(HWND window, POINT client) {
    ClientToScreen(window, &client);
    return client;
}

// The pixels of a part of the window's inner area as the screen shows them.
RgbaBitmap grab(HWND window, const RECT& client) {
    const POINT origin = on_screen(window, {client.left, client.top});
    const int w = client.right - client.left, h = client.bottom - client.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, w, h, screen, origin.x, origin.y, SRCCOPY);
    RgbaBitmap image(w, h);
    const auto* p = static_cast<const uint8_t*>(bits);
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = p[i + 2], image.pixels[i + 1] = p[i + 1], image.pixels[i + 2] = p[i], image.pixels[i + 3] = 255;
    }
    SelectObject(memory, old);
    DeleteObject(dib);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

// The window's status line, read by the bed's recognizer in this process.
std::string status_line(HWND window) {
    const OcrOutcome outcome = recognize_text(grab(window, kStatusLine), "ru-RU");
    if (const auto* text = std::get_if<OcrText>(&outcome)) return text->text;
    return "(" + std::get<OcrFailed>(outcome).text + ")";
}

bool contains(const std::string& text, std::string_view part) { return text.find(part) != std::string::npos; }

class OcrProgram : public ::testing::Test {
protected:
    // Starts the program with `ocr_language` set and with `environment` for the bed's
    // recognizer in it.
    void start(const std::string& ocr_language, std::optional<test::ScopedEnv>* environment = nullptr) {
        Settings settings = make_default_settings();
        settings.screenshot_dir = settings_dir_.path() / "shots";
        settings.ocr_language = ocr_language;
        {
            test::ScopedEnv local("LOCALAPPDATA", settings_dir_.path());
            ASSERT_TRUE(save_settings(settings));
        }
        empty_clipboard();
        // The bed's recognizer holds a recognition while the file is missing.
        std::ofstream(release_).put('1');
        test::ScopedEnv hold("ZELMOT_OCR_BED_HOLD", release_);
        program_.emplace(ZELMOT_PROGRAM, settings_dir_.path());
        if (environment) environment->reset();
        ASSERT_TRUE(program_->started());
        ASSERT_TRUE(wait_until([] { return FindWindowW(nullptr, L"Zelmot") != nullptr; })) << "no main window";
        SetWindowPos(FindWindowW(nullptr, L"Zelmot"), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The hotkey and a drag over the two lines: the editor window, once on screen.
    HWND capture() {
        bool overlay = false;
        for (int attempt = 0; attempt < 10 && !overlay; ++attempt) {
            press({VK_MENU}, VK_SNAPSHOT);
            overlay = wait_until([] { return visible_window(kSelectionWindowClass, nullptr) != nullptr; }, 2s);
        }
        EXPECT_TRUE(overlay) << "the hotkey did not start the overlay";
        if (!overlay) return nullptr;
        test::drag({kSelection.left, kSelection.top}, {kSelection.right, kSelection.bottom});
        HWND editor = nullptr;
        EXPECT_TRUE(wait_until([&] { return (editor = visible_window(nullptr, kEditorTitle)) != nullptr; }))
            << "the selection did not open the editor";
        std::this_thread::sleep_for(300ms);
        return editor;
    }

    // Ctrl+Shift+T in the editor: the text-recognition window, once on screen.
    HWND recognize_from_editor(HWND editor) {
        SetForegroundWindow(editor);
        std::this_thread::sleep_for(200ms);
        press({VK_CONTROL, VK_SHIFT}, 'T');
        HWND window = nullptr;
        EXPECT_TRUE(wait_until([&] { return (window = visible_window(nullptr, kOcrTitle)) != nullptr; }))
            << "Ctrl+Shift+T did not open the text-recognition window";
        std::this_thread::sleep_for(300ms);
        return window;
    }

    // «Скопировать текст» until the clipboard holds text: the recognised text, once the
    // recognition finished (the button is disabled before).
    std::optional<std::string> copied_text(HWND window) {
        std::optional<std::string> text;
        wait_until([&] {
            const POINT copy = on_screen(window, kCopy);
            click_at(copy.x, copy.y);
            text = clipboard_text();
            return text && !text->empty();
        });
        return text;
    }

    TextDesktop desktop_;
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
    const POINT box = on_screen(window, kLanguageBox);
    click_at(box.x, box.y);
    std::this_thread::sleep_for(300ms);
    const POINT english = on_screen(window, kEnglishRow);
    click_at(english.x, english.y);
    std::this_thread::sleep_for(300ms);
    const POINT again = on_screen(window, kRecognize);
    click_at(again.x, again.y);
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

    press({}, VK_ESCAPE);
    EXPECT_TRUE(wait_until([] { return !visible_window(nullptr, kOcrTitle); })) << "Escape did not close it";
    std::ofstream(release_).put('1');  // the recognition ends now, with nobody to take it
    std::this_thread::sleep_for(1500ms);
    EXPECT_FALSE(visible_window(nullptr, kOcrTitle)) << "the late outcome opened the window again";
    EXPECT_TRUE(visible_window(nullptr, kEditorTitle)) << "the editor stays";

    // The next recognition starts afresh and finishes.
    window = recognize_from_editor(editor);
    ASSERT_TRUE(window);
    const std::optional<std::string> text = copied_text(window);
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, std::string(kRussianLine) + "\n" + kEnglishLine);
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
    const POINT copy = on_screen(window, kCopy);
    click_at(copy.x, copy.y);
    EXPECT_FALSE(clipboard_text()) << "nothing to copy";
}

}  // namespace
}  // namespace zelmot
