#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "main/app_triggers_win.h"
#include "main/hotkey.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

// Pumps this thread's messages until a command arrives or about 5 s have passed.
std::optional<AppCommand> pump_until_command(CommandReceiver& rx) {
    for (int i = 0; i < 250; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (auto got = rx.try_recv(); got.has_value()) return *got.value;
        std::this_thread::sleep_for(20ms);
    }
    return std::nullopt;
}

void send_keys(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD k : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        inputs.push_back(in);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

TEST(SystemHotkeys, ACombinationHeldElsewhereIsRefusedUntilReleased) {
    auto first = create_system_hotkey_registry();
    auto second = create_system_hotkey_registry();
    ASSERT_TRUE(first && second);
    auto held = first->register_combo("ctrl+alt+printscreen");
    ASSERT_TRUE(held.has_value()) << held.error();
    auto refused = second->register_combo("ctrl+alt+printscreen");
    ASSERT_FALSE(refused.has_value());
    EXPECT_NE(refused.error().find("(os error "), std::string::npos) << refused.error();
    first->unregister(*held);
    EXPECT_TRUE(second->register_combo("ctrl+alt+printscreen").has_value());
    EXPECT_FALSE(second->register_combo("ctrl+nothing").has_value());
}

TEST(SystemHotkeys, APressSendsOneScreenshotCommandUnlessACaptureIsBusy) {
    auto [tx, rx] = make_channel<AppCommand>();
    SharedFlag busy(false);
    install_system_hotkey_handler(tx, busy, RepaintHandle());
    auto registry = create_system_hotkey_registry();
    ASSERT_TRUE(registry);
    auto hotkey = registry->register_combo("ctrl+shift+s");
    ASSERT_TRUE(hotkey.has_value()) << hotkey.error();

    send_keys({VK_CONTROL, VK_SHIFT, 'S'});
    EXPECT_EQ(pump_until_command(rx), command(AppCommandTag::CaptureScreenshot));

    busy.set(true);
    send_keys({VK_CONTROL, VK_SHIFT, 'S'});
    // The press is ignored: a second, idle press is the next thing to arrive.
    for (int i = 0; i < 10; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(20ms);
    }
    busy.set(false);
    send_keys({VK_CONTROL, VK_SHIFT, 'S'});
    EXPECT_EQ(pump_until_command(rx), command(AppCommandTag::CaptureScreenshot));
    EXPECT_FALSE(rx.try_recv().has_value());
    install_system_hotkey_handler(CommandSender(), SharedFlag(), RepaintHandle());
}

}  // namespace
}  // namespace zelmot
