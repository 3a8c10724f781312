// The program itself on the test bed: the screenshot hotkey opens the overlay, and a drag
// takes the selection through the frame logic into the editor window.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "capture/region_selection_win.h"
#include "program_driver_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::button_input;
using test::key_input;
using test::send_inputs;
using test::visible_window;
using test::wait_until;

TEST(CaptureCommand, HotkeyOverlayAndDragReachTheEditor) {
    test::TempDir settings("zelmot-capture");
    test::Program program(ZELMOT_PROGRAM, settings.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_until([] { return FindWindowW(nullptr, L"Zelmot") != nullptr; })) << "no main window";
    // Start-up registers the hotkey after the window: press until the overlay answers (a
    // press while a capture is busy is ignored, so extra presses start nothing more).
    bool overlay = false;
    for (int attempt = 0; attempt < 10 && !overlay; ++attempt) {
        send_inputs({key_input(VK_MENU, false), key_input(VK_SNAPSHOT, false), key_input(VK_SNAPSHOT, true),
                     key_input(VK_MENU, true)});
        const auto end = Clock::now() + 2s;
        while (!overlay && Clock::now() < end) {
            overlay = visible_window(kSelectionWindowClass, nullptr) != nullptr;
            std::this_thread::sleep_for(10ms);
        }
    }
    ASSERT_TRUE(overlay) << "the capture command did not start the overlay";

    SetCursorPos(100, 100);
    std::this_thread::sleep_for(50ms);
    send_inputs({button_input(MOUSEEVENTF_LEFTDOWN)});
    SetCursorPos(200, 180);
    std::this_thread::sleep_for(50ms);
    SetCursorPos(301, 251);
    std::this_thread::sleep_for(50ms);
    send_inputs({button_input(MOUSEEVENTF_LEFTUP)});

    const wchar_t* editor_title = L"Zelmot — редактор";
    EXPECT_TRUE(wait_until([&] { return visible_window(nullptr, editor_title); }))
        << "the selection did not open the editor";
    EXPECT_TRUE(wait_until([] { return !FindWindowW(kSelectionWindowClass, nullptr); })) << "the overlay stayed";
}

}  // namespace
}  // namespace zelmot
