// The program itself on the test bed: the screenshot hotkey opens the overlay, and a drag
// takes the selection through the frame logic into the editor window.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "capture/region_selection_win.h"
#include "support/program_driver_win.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using test::button_input;
using test::send_inputs;
using test::visible_window;
using test::wait_until;

TEST(CaptureCommand, HotkeyOverlayAndDragReachTheEditor) {
    test::TempDir settings("zelmot-capture");
    test::Program program(ZELMOT_PROGRAM, settings.path());
    ASSERT_TRUE(program.started());
    ASSERT_TRUE(wait_until([] { return FindWindowW(nullptr, L"Zelmot") != nullptr; })) << "no main window";
    ASSERT_TRUE(test::open_overlay_by_hotkey()) << "the capture command did not start the overlay";

    SetCursorPos(100, 100);
    std::this_thread::sleep_for(50ms);
    send_inputs({button_input(MOUSEEVENTF_LEFTDOWN)});
    SetCursorPos(200, 180);
    std::this_thread::sleep_for(50ms);
    SetCursorPos(301, 251);
    std::this_thread::sleep_for(50ms);
    send_inputs({button_input(MOUSEEVENTF_LEFTUP)});

    EXPECT_TRUE(wait_until([] { return visible_window(nullptr, test::kEditorTitle); }))
        << "the selection did not open the editor";
    EXPECT_TRUE(wait_until([] { return !FindWindowW(kSelectionWindowClass, nullptr); })) << "the overlay stayed";
}

}  // namespace
}  // namespace zelmot
