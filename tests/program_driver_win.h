// Driving the program itself on the test bed: starting it with its own settings folder,
// waiting for its windows, and the user's input (keys, clicks, drags) through SendInput.
#pragma once

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <thread>

#include "test_support.h"

namespace zelmot::test {

inline constexpr auto kProgramPatience = std::chrono::seconds(20);  // a safety net, not a timing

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

// A left click at a screen point.
inline void click_at(int32_t x, int32_t y) {
    SetCursorPos(x, y);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send_inputs({button_input(MOUSEEVENTF_LEFTDOWN), button_input(MOUSEEVENTF_LEFTUP)});
}

// A left-button drag from one screen point to another, through a point between.
inline void drag(POINT from, POINT to) {
    SetCursorPos(from.x, from.y);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send_inputs({button_input(MOUSEEVENTF_LEFTDOWN)});
    SetCursorPos((from.x + to.x) / 2, (from.y + to.y) / 2);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SetCursorPos(to.x, to.y);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    send_inputs({button_input(MOUSEEVENTF_LEFTUP)});
}

// The program, started with its own settings folder and ended when the test is done.
class Program {
public:
    Program(const std::filesystem::path& exe, const std::filesystem::path& local_app_data)
        : env_("LOCALAPPDATA", local_app_data) {
        std::wstring command = L"\"" + exe.wstring() + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &info_);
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
