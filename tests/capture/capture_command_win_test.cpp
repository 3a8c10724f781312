// The program itself on the test bed: the screenshot hotkey opens the overlay, and a drag
// takes the selection through the frame logic into the editor window.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "capture/region_selection_win.h"
#include "test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 20s;  // a safety net, not a timing

template <typename Pred>
bool wait_until(Pred pred) {
    const auto end = Clock::now() + kPatience;
    while (Clock::now() < end) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

HWND visible_window(const wchar_t* class_name, const wchar_t* title) {
    HWND found = FindWindowW(class_name, title);
    return found && IsWindowVisible(found) ? found : nullptr;
}

void send(std::initializer_list<INPUT> inputs) {
    for (INPUT in : inputs) {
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
INPUT button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    return in;
}

// The program, started with its own settings folder and ended when the test is done.
class Program {
public:
    explicit Program(const std::filesystem::path& local_app_data) : env_("LOCALAPPDATA", local_app_data) {
        std::wstring command = L"\"" + std::filesystem::path(ZELMOT_PROGRAM).wstring() + L"\"";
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
    bool started() const { return started_; }

private:
    test::ScopedEnv env_;
    PROCESS_INFORMATION info_{};
    bool started_ = false;
};

TEST(CaptureCommand, HotkeyOverlayAndDragReachTheEditor) {
    test::TempDir settings("zelmot-capture");
    Program program(settings.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_until([] { return FindWindowW(nullptr, L"Zelmot") != nullptr; })) << "no main window";
    // Start-up registers the hotkey after the window: press until the overlay answers (a
    // press while a capture is busy is ignored, so extra presses start nothing more).
    bool overlay = false;
    for (int attempt = 0; attempt < 10 && !overlay; ++attempt) {
        send({key(VK_MENU, false), key(VK_SNAPSHOT, false), key(VK_SNAPSHOT, true), key(VK_MENU, true)});
        const auto end = Clock::now() + 2s;
        while (!overlay && Clock::now() < end) {
            overlay = visible_window(kSelectionWindowClass, nullptr) != nullptr;
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_TRUE(overlay) << "the capture command did not start the overlay";

    SetCursorPos(100, 100);
    std::this_thread::sleep_for(50ms);
    send({button(MOUSEEVENTF_LEFTDOWN)});
    SetCursorPos(200, 180);
    std::this_thread::sleep_for(50ms);
    SetCursorPos(301, 251);
    std::this_thread::sleep_for(50ms);
    send({button(MOUSEEVENTF_LEFTUP)});

    const wchar_t* editor_title = L"Zelmot — редактор";
    EXPECT_TRUE(wait_until([&] { return visible_window(nullptr, editor_title); }))
        << "the selection did not open the editor";
    EXPECT_TRUE(wait_until([] { return !FindWindowW(kSelectionWindowClass, nullptr); })) << "the overlay stayed";
}

}  // namespace
}  // namespace zelmot
