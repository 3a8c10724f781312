// The whole program on the test bed, driven like a user: the hotkey, a drag in the overlay,
// then the editor over the selected region with its drawing, copying, saving, pinning and
// closing. The desktop under it is a window of this test (another process, as the windows of
// other programs are) painted with a pattern whose every pixel is known.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "base/image_codecs.h"
#include "base/text_encoding.h"
#include "capture/region_selection_win.h"
#include "settings/settings_file.h"
#include "test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 20s;  // a safety net, not a timing
// FindWindowW compares the whole title, so this must match the editor's title in full.
const wchar_t* const kEditorTitle = L"Zelmot — редактор";

// Dispatches this thread's pending messages before every check, so windows owned by the test
// thread keep responding during the wait. The predicate runs about every 10 ms and may have side
// effects, such as storing the window it found. On timeout the result is false, and with zero
// patience the predicate is not called at all.
template <typename Pred>
bool wait_until(Pred pred, std::chrono::milliseconds patience = kPatience) {
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// --- input -------------------------------------------------------------------------------

void send_inputs(std::initializer_list<INPUT> inputs) {
    for (INPUT in : inputs) {
        // Events go out one by one with a pause, so the receiving program sees each press and
        // release as a separate step.
        SendInput(1, &in, sizeof(INPUT));
        std::this_thread::sleep_for(20ms);
    }
}
INPUT key(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}
// Carries no coordinates: the button acts wherever the cursor stands, so the cursor has to be
// moved first.
INPUT button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    return in;
}
// A key with modifiers held, as a user presses a shortcut.
void press(std::initializer_list<WORD> modifiers, WORD vk) {
    for (WORD m : modifiers) send_inputs({key(m, false)});
    send_inputs({key(vk, false), key(vk, true)});
    // Without these releases the modifiers would stay down for the whole system and change the
    // meaning of all later input.
    for (WORD m : modifiers) send_inputs({key(m, true)});
}
void move_to(int x, int y) {
    SetCursorPos(x, y);
    std::this_thread::sleep_for(40ms);
}
void drag(POINT from, POINT to, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP) {
    move_to(from.x, from.y);
    send_inputs({button(down)});
    // Four intermediate moves give the target real mouse movement between press and release.
    // Multiplying before dividing makes the last step land exactly on `to`: from x = 600 to 900
    // the stops are 675, 750, 825 and 900.
    for (int i = 1; i <= 4; ++i) move_to(from.x + (to.x - from.x) * i / 4, from.y + (to.y - from.y) * i / 4);
    send_inputs({button(up)});
}
void click(POINT at, DWORD down = MOUSEEVENTF_LEFTDOWN, DWORD up = MOUSEEVENTF_LEFTUP) {
    move_to(at.x, at.y);
    send_inputs({button(down), button(up)});
}

// --- the desktop under the editor ----------------------------------------------------------

Rgba8 pattern_at(int x, int y) { return {uint8_t(x * 3), uint8_t(y * 5), uint8_t((x + y) / 4), 255}; }

// A window over the whole screen showing the pattern, on a thread of its own with its own
// message loop; it records the clicks it gets.
class PatternDesktop {
public:
    PatternDesktop() {
        std::promise<HWND> made;
        auto future = made.get_future();
        thread_ = std::thread([this, &made] { run(made); });
        // Blocks until the thread has created and painted its window. This also keeps the local
        // promise alive while the thread uses it by reference.
        window_ = future.get();
    }
    ~PatternDesktop() {
        // A window can be destroyed only by the thread that created it, so the close request is
        // posted. DefWindowProcW answers WM_CLOSE by destroying the window, WM_DESTROY posts the
        // quit message, the loop in `run` ends and the join returns.
        if (window_) PostMessageW(window_, WM_CLOSE, 0, 0);
        thread_.join();
    }
    HWND window() const { return window_; }
    int clicks() const { return clicks_.load(); }

private:
    static LRESULT CALLBACK proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
        // Null for messages that arrive before WM_NCCREATE has stored the pointer, which is why
        // the cases below test it.
        auto* self = reinterpret_cast<PatternDesktop*>(GetWindowLongPtrW(w, GWLP_USERDATA));
        switch (msg) {
        case WM_NCCREATE:
            // Keeps the `this` passed to CreateWindowExW. The case then falls out to
            // DefWindowProcW, whose result lets the creation go on.
            SetWindowLongPtrW(w, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
            break;
        case WM_LBUTTONDOWN:
            if (self) ++self->clicks_;
            return 0;
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(w, &ps);
            if (self) self->paint(dc);
            EndPaint(w, &ps);
            return 0;
        }
        // Claims the background is already erased, so no blank fill shows before the pattern is
        // painted.
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY: PostQuitMessage(0); return 0;
        }
        return DefWindowProcW(w, msg, wp, lp);
    }
    void paint(HDC dc) {
        const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
        std::vector<uint32_t> bgra(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Rgba8 c = pattern_at(x, y);
                // A 32-bit DIB pixel has blue in its lowest byte. At (600, 350) the pattern is red
                // 1800 mod 256 = 8, green 1750 mod 256 = 214 and blue 950 / 4 = 237, which packs
                // to 0x0008D6ED.
                bgra[size_t(y) * size_t(w) + size_t(x)] = uint32_t(c.b) | uint32_t(c.g) << 8 | uint32_t(c.r) << 16;
            }
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = w;
        // A negative height means the first row in memory is the top one, matching the loop above.
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        SetDIBitsToDevice(dc, 0, 0, w, h, 0, 0, 0, h, bgra.data(), &info, DIB_RGB_COLORS);
    }
    void run(std::promise<HWND>& made) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &PatternDesktop::proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = L"ZelmotTestPattern";
        RegisterClassW(&wc);
        HWND w = CreateWindowExW(0, wc.lpszClassName, L"pattern", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr,
                                 wc.hInstance, this);
        // Sends WM_PAINT at once instead of leaving it to the message loop, so the pattern is
        // drawn before the constructor is released.
        UpdateWindow(w);
        made.set_value(w);
        MSG msg;
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
    }

    std::thread thread_;
    HWND window_ = nullptr;
    // Atomic because the window's thread counts while the test's thread reads.
    std::atomic<int> clicks_{0};
};

// --- the program ---------------------------------------------------------------------------

HWND visible_window(const wchar_t* class_name, const wchar_t* title) {
    // A null class or title matches any, so callers can search by either one. Only top-level
    // windows are found.
    HWND found = FindWindowW(class_name, title);
    return found && IsWindowVisible(found) ? found : nullptr;
}

// Runs the program as a child process for the lifetime of the object. The child inherits this
// process's environment, so LOCALAPPDATA has to be changed before it starts; `env_` is initialised
// ahead of the constructor body for that reason.
class Program {
public:
    Program(const std::filesystem::path& local_app_data) : env_("LOCALAPPDATA", local_app_data) {
        // The quotes keep a path with spaces in one piece. The string is a local, non-const one
        // because CreateProcessW may write into its command-line buffer.
        std::wstring command = L"\"" + std::filesystem::path(ZELMOT_PROGRAM).wstring() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info_);
    }
    ~Program() {
        if (!started_) return;
        TerminateProcess(info_.hProcess, 0);
        // TerminateProcess returns before the process is really gone, so its end is awaited, for
        // at most ten seconds, before the handles are closed.
        WaitForSingleObject(info_.hProcess, 10000);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    bool started() const { return started_; }

private:
    test::ScopedEnv env_;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

// The clipboard's image in both formats.
struct ClipboardImages {
    // Each stays empty when its format is absent or could not be read.
    std::optional<RgbaBitmap> dib, png;
};

ClipboardImages read_clipboard() {
    ClipboardImages out;
    if (!OpenClipboard(nullptr)) return out;
    if (HANDLE h = GetClipboardData(CF_DIB)) {
        if (const auto* bytes = static_cast<const uint8_t*>(GlobalLock(h))) {
            const auto* header = reinterpret_cast<const BITMAPINFOHEADER*>(bytes);
            // Only 32-bit bottom-up images are read; any other layout leaves `dib` empty.
            if (header->biBitCount == 32 && header->biHeight > 0) {
                RgbaBitmap image(header->biWidth, header->biHeight);
                const uint8_t* pixels = bytes + header->biSize;
                for (int32_t y = 0; y < image.height; ++y) {
                    // Rows are stored from the bottom up: in an image 200 high, row 0 of the
                    // result comes from stored row 199.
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

// Run before the program starts, so an image left by an earlier run can't pass for its output.
void empty_clipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// The selection of every test: 300 × 200 pixels at (600, 350).
constexpr RECT kSelection{600, 350, 900, 550};

// Pixels of the pattern under the selection that the image shows unchanged (inside the red
// frame drawn over the image's edges, away from `skip`).
int pattern_mismatches(const RgbaBitmap& image, const RECT& skip = RECT{}) {
    // Counts differing pixels, leaving out a border of 3 on every side, so a 300 × 200 image has
    // 294 × 194 of them compared. `skip` is in screen coordinates, and the default empty rectangle
    // excludes nothing.
    int bad = 0;
    for (int32_t y = 3; y < image.height - 3; ++y) {
        for (int32_t x = 3; x < image.width - 3; ++x) {
            // Image to screen coordinates: pixel (3, 3) is compared with the pattern at (603,
            // 353).
            const int sx = kSelection.left + x, sy = kSelection.top + y;
            if (sx >= skip.left && sx < skip.right && sy >= skip.top && sy < skip.bottom) continue;
            if (image.at(x, y) != pattern_at(sx, sy)) ++bad;
        }
    }
    return bad;
}

// Each test gets a fresh pattern window, settings folder and program process. The settings must be
// on disk before the program starts, which is why `SetUp` saves them first and only then fills
// `program_`.
class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override {
        save_folder_ = settings_dir_.path() / path_from_utf8("Снимки экрана") / "новые";
        Settings settings = make_default_settings();
        settings.screenshot_dir = save_folder_;
        {
            // Lasts just for the save; `Program` sets the variable again for the child.
            test::ScopedEnv local("LOCALAPPDATA", settings_dir_.path());
            ASSERT_TRUE(save_settings(settings));
        }
        empty_clipboard();
        program_.emplace(settings_dir_.path());
        ASSERT_TRUE(program_->started());
        ASSERT_TRUE(wait_until([] { return FindWindowW(nullptr, L"Zelmot") != nullptr; })) << "no main window";
        // The main window out of the way of the selection.
        SetWindowPos(FindWindowW(nullptr, L"Zelmot"), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The hotkey, then a drag over the selection: true once the editor is on screen.
    HWND capture() {
        bool overlay = false;
        // Start-up registers the hotkey after the window: press until the overlay answers.
        for (int attempt = 0; attempt < 10 && !overlay; ++attempt) {
            press({VK_MENU}, VK_SNAPSHOT);
            // Two seconds per attempt, so ten unanswered presses take about 20 seconds before the
            // capture gives up with null.
            overlay = wait_until([] { return visible_window(kSelectionWindowClass, nullptr) != nullptr; }, 2s);
        }
        EXPECT_TRUE(overlay) << "the hotkey did not start the overlay";
        if (!overlay) return nullptr;
        drag({kSelection.left, kSelection.top}, {kSelection.right, kSelection.bottom});
        HWND editor = nullptr;
        // The predicate also stores the handle that is returned, which stays null if the wait runs
        // out.
        EXPECT_TRUE(wait_until([&] { return (editor = visible_window(nullptr, kEditorTitle)) != nullptr; }))
            << "the selection did not open the editor";
        // Looks for the window itself and not its visibility, so an overlay that is merely hidden
        // still counts as staying.
        EXPECT_TRUE(wait_until([] { return !FindWindowW(kSelectionWindowClass, nullptr); })) << "the overlay stayed";
        std::this_thread::sleep_for(300ms);  // its first frames
        return editor;
    }

    // Static, so it can be handed to `wait_until` directly as the predicate.
    static bool editor_gone() { return visible_window(nullptr, kEditorTitle) == nullptr; }

    std::vector<std::filesystem::path> saved_files() const {
        std::vector<std::filesystem::path> names;
        std::error_code ec;
        // With the error code a folder that doesn't exist yet gives an empty list instead of an
        // exception.
        for (const auto& entry : std::filesystem::directory_iterator(save_folder_, ec)) names.push_back(entry.path());
        return names;
    }

    PatternDesktop desktop_;
    test::TempDir settings_dir_{"zelmot-editor"};
    std::filesystem::path save_folder_;
    // Declared last and so destroyed first: the process is ended before its settings folder and
    // the desktop window go away.
    std::optional<Program> program_;
};

TEST_F(EditorProgram, CtrlCPutsTheImageInBothFormatsAndCloses) {
    HWND editor = capture();
    ASSERT_TRUE(editor);
    press({VK_CONTROL}, 'C');
    // The clipboard is read only once the editor has closed, so the check does not race with the
    // copying.
    ASSERT_TRUE(wait_until(editor_gone)) << "Ctrl+C did not close the editor (no keyboard focus?)";
    const ClipboardImages clip = read_clipboard();
    ASSERT_TRUE(clip.dib) << "no CF_DIB";
    ASSERT_TRUE(clip.png) << "no PNG";
    // PNG is lossless, so both formats must agree in every pixel, alpha included.
    EXPECT_EQ(*clip.dib, *clip.png) << "the two formats differ";
    EXPECT_EQ(clip.dib->width, 300);
    EXPECT_EQ(clip.dib->height, 200);
    EXPECT_EQ(pattern_mismatches(*clip.dib), 0) << "the image is not the desktop under the selection";
}

}  // namespace
}  // namespace zelmot
