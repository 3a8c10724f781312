// Driving the program itself on the test bed: starting it with its own settings folder,
// waiting for its windows, and the user's input (keys, clicks, drags) through SendInput or
// through the bed's own pointer and keyboard.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <thread>

#include "base/text_encoding.h"
#include "capture/region_selection_win.h"
#include "encoder_bed/encoder_link_win.h"  // the Unix paths of the bed's files
#include "settings/settings_file.h"
#include "support/test_support.h"

namespace zelmot::test {

inline constexpr auto kProgramPatience = std::chrono::seconds(20);  // a safety net, not a timing
inline constexpr auto kMouseSettle = std::chrono::milliseconds(50);  // after each move of the pointer
inline const wchar_t* const kMainWindowTitle = L"Zelmot";
inline const wchar_t* const kEditorTitle = L"Zelmot — редактор";

// Polls `pred` (dispatching this thread's messages) until it holds or the patience runs out.
template <typename Pred>
bool wait_until(Pred pred, std::chrono::steady_clock::duration patience = kProgramPatience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    while (std::chrono::steady_clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

inline HWND visible_window(const wchar_t* class_name, const wchar_t* title) {
    HWND found = FindWindowW(class_name, title);
    return found && IsWindowVisible(found) ? found : nullptr;
}

// The window once it is visible, or null when the patience ran out.
inline HWND wait_for_window(const wchar_t* class_name, const wchar_t* title,
                            std::chrono::steady_clock::duration patience = kProgramPatience) {
    HWND found = nullptr;
    wait_until([&] { return (found = visible_window(class_name, title)) != nullptr; }, patience);
    return found;
}

// The program's main window once it exists, moved with its top-left corner to `corner` (out
// of the way of a selection); null when it never came.
inline HWND main_window_moved_to(POINT corner) {
    HWND main = nullptr;
    if (!wait_until([&] { return (main = FindWindowW(nullptr, kMainWindowTitle)) != nullptr; })) return nullptr;
    SetWindowPos(main, nullptr, corner.x, corner.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return main;
}

// Writes the settings file the program started with `local_app_data` reads.
inline bool save_program_settings(const std::filesystem::path& local_app_data, const Settings& settings) {
    ScopedEnv local("LOCALAPPDATA", local_app_data);
    return save_settings(settings).has_value();
}

inline void empty_clipboard() {
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

inline void send_inputs(std::initializer_list<INPUT> inputs) {
    for (INPUT in : inputs) {
        SendInput(1, &in, sizeof(INPUT));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}
inline INPUT key_input(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    return in;
}
inline INPUT button_input(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    return in;
}

// A key with modifiers held, as a user presses a shortcut.
inline void press(std::initializer_list<WORD> modifiers, WORD vk) {
    for (WORD m : modifiers) send_inputs({key_input(m, false)});
    send_inputs({key_input(vk, false), key_input(vk, true)});
    for (WORD m : modifiers) send_inputs({key_input(m, true)});
}

// The pointer to a screen point, left there for `settle`.
inline void move_to(int32_t x, int32_t y, std::chrono::milliseconds settle = kMouseSettle) {
    SetCursorPos(x, y);
    std::this_thread::sleep_for(settle);
}

// A left click at a screen point.
inline void click_at(int32_t x, int32_t y, std::chrono::milliseconds settle = kMouseSettle) {
    move_to(x, y, settle);
    send_inputs({button_input(MOUSEEVENTF_LEFTDOWN), button_input(MOUSEEVENTF_LEFTUP)});
}

// A left-button drag from one screen point to another in `steps` even moves, the last one
// onto `to`.
inline void drag(POINT from, POINT to, int steps = 2, std::chrono::milliseconds settle = kMouseSettle) {
    move_to(from.x, from.y, settle);
    send_inputs({button_input(MOUSEEVENTF_LEFTDOWN)});
    for (int i = 1; i <= steps; ++i) {
        move_to(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps, settle);
    }
    send_inputs({button_input(MOUSEEVENTF_LEFTUP)});
}

// The test bed's own pointer and keyboard: xdotool `commands` on its X server, so the input
// goes through the window manager as a user's does (SendInput skips both, and goes by Wine's
// own idea of the window order, which can lag behind the screen's). Returns once xdotool has
// finished: Wine gives no handle to wait on for a host program, so the shell that runs it
// leaves a file behind. False when it did not run or failed. Its standard output goes into
// `output` when one is given. Needs the zelmot_encoder_link library.
inline bool bed_input(const std::string& commands, std::string* output = nullptr) {
    const TempDir dir("zelmot-bed-input");
    const std::filesystem::path done = dir.path() / "done", failed = dir.path() / "failed", out = dir.path() / "out";
    const auto done_unix = encoder_bed::unix_path_of(done.c_str());
    const auto failed_unix = encoder_bed::unix_path_of(failed.c_str());
    const auto out_unix = encoder_bed::unix_path_of(out.c_str());
    if (!done_unix || !failed_unix || !out_unix) return false;
    const std::string script = "xdotool " + commands + " > '" + *out_unix + "' && : > '" + *done_unix + "' || : > '" +
                               *failed_unix + "'";
    PROCESS_INFORMATION info{};
    if (!start_process(L"Z:\\bin\\sh -c \"" + utf8_to_utf16_lossy(script) + L"\"", info)) return false;
    if (info.hThread) CloseHandle(info.hThread);
    if (info.hProcess) CloseHandle(info.hProcess);
    if (!wait_until([&] { return std::filesystem::exists(done) || std::filesystem::exists(failed); }) ||
        !std::filesystem::exists(done)) {
        return false;
    }
    if (output) {
        std::ifstream in(out, std::ios::binary);
        *output = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return true;
}

// A left click with the bed's pointer: onto the point, a moment's rest, the button held as
// long as a person holds it.
inline bool bed_click(POINT at) {
    return bed_input("mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y) +
                     " sleep 0.1 mousedown 1 sleep 0.12 mouseup 1");
}

// A left-button drag with the bed's pointer from one point to another in `steps` even moves,
// the last one onto `to`, resting after each.
inline bool bed_drag(POINT from, POINT to, int steps = 4) {
    const auto move = [](POINT at) { return "mousemove --sync " + std::to_string(at.x) + " " + std::to_string(at.y); };
    // At the start, the pointer rests as long as a person takes to see what they drag on and
    // press: Wine starts confining the pointer to a window that covers the only monitor (the
    // overlay) as it shows, and a press before that has settled can reach no window.
    std::string commands = move(from) + " sleep 0.4 mousedown 1";
    for (int i = 1; i <= steps; ++i) {
        commands += " sleep 0.04 " + move({from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
    }
    return bed_input(commands + " sleep 0.1 mouseup 1");
}

// A press and release of keys on the bed's keyboard ("ctrl+c", "Escape"), at a person's pace.
inline bool bed_key(const std::string& keys) { return bed_input("key --delay 40 " + keys); }

// A window whose name matches the regular expression `name` is on the X screen: mapped by the
// window manager, which Wine's own view of its windows runs ahead of.
inline bool bed_shows(const std::string& name) { return bed_input("search --onlyvisible --name '" + name + "'"); }

// The name of the window with the X focus ("" when none can be named).
inline std::string bed_focus_name() {
    std::string name;
    if (!bed_input("getwindowfocus getwindowname", &name)) return {};
    while (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

// The windows by their names on the X screen. Where the desktop has no notification area,
// Wine shows the tray icons in a window of its own.
inline constexpr const char* kBedOverlayName = "^Выделите область$";
inline constexpr const char* kBedEditorName = "^Zelmot — редактор$";
inline constexpr const char* kBedTrayName = "^Wine System Tray$";

// The title of a window, as the X server names it too.
inline std::string title_of(HWND window) {
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 256);
    return utf16_to_utf8_lossy(title);
}

// The window has the keyboard: it is Wine's foreground window and has the X focus.
inline bool has_keyboard(HWND window) { return GetForegroundWindow() == window && bed_focus_name() == title_of(window); }

// The screenshot hotkey (Alt+Print Screen) until the overlay answers: start-up registers the
// hotkey after the main window, and a press while a capture is busy starts nothing more.
inline bool open_overlay_by_hotkey() {
    bool overlay = false;
    for (int attempt = 0; attempt < 10 && !overlay; ++attempt) {
        press({VK_MENU}, VK_SNAPSHOT);
        overlay = wait_for_window(kSelectionWindowClass, nullptr, std::chrono::seconds(2)) != nullptr;
    }
    return overlay;
}

// The program, started with its own settings folder and ended when the test is done.
class Program {
public:
    // `file`, when given, goes on the command line, as when an image is opened with the program.
    Program(const std::filesystem::path& exe, const std::filesystem::path& local_app_data,
            const std::filesystem::path& file = {})
        : env_("LOCALAPPDATA", local_app_data) {
        std::wstring command = L"\"" + exe.wstring() + L"\"";
        if (!file.empty()) command += L" \"" + file.wstring() + L"\"";
        started_ = start_process(command, info_);
    }
    ~Program() {
        if (!started_) return;
        TerminateProcess(info_.hProcess, 0);
        WaitForSingleObject(info_.hProcess, 10000);
        CloseHandle(info_.hThread);
        CloseHandle(info_.hProcess);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    bool started() const { return started_; }

private:
    ScopedEnv env_;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

}  // namespace zelmot::test
