/*
 * Drives the program's screenshot triggers on a real Windows session: system hotkeys, the
 * notification area icon and the left-right mouse chord. Input is injected with SendInput or sent
 * as window messages, and the resulting commands are read from a channel. Hotkey tests have to
 * pump this thread's messages before they look at the channel, while the chord runs on its own
 * thread and is simply waited for. The hotkey and tray handlers are installed globally, so their
 * tests replace them with empty ones at the end.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>
#include <vector>

#include "main/app_triggers_win.h"
#include "main/hotkey.h"
#include "main/tray_icon_win.h"
#include "support/test_support.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;

// Pumps this thread's messages until a command arrives or about 5 s have passed.
std::optional<AppCommand> pump_until_command(CommandReceiver& rx) {
    // 250 rounds with a 20 ms sleep make the 5 s; the channel is checked after the queue is
    // drained, because dispatching a message may be what sends the command.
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

void send_keys(const std::vector<WORD>& keys) {
    std::vector<INPUT> inputs;
    for (WORD k : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = k;
        inputs.push_back(in);
    }
    // Releases go in reverse order, as fingers leave a combination: Ctrl, Alt, PrintScreen down,
    // then PrintScreen, Alt, Ctrl up. Without them the modifiers would stay down for later
    // presses.
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    // One call for the whole sequence keeps other keyboard input from slipping in between the
    // events.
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
    // An unknown key name comes back as an error too, not only a combination that is taken.
    EXPECT_FALSE(second->register_combo("ctrl+nothing").has_value());
}

// The helper program next to this test, holding `combo` until the guard ends it.
class HeldElsewhere {
public:
    // Starts the helper and waits until it reports through the event that it has the hotkey;
    // callers must check held() before relying on it.
    explicit HeldElsewhere(const std::wstring& combo) {
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring path(self);
        // Keeps the folder with its trailing separator; the empty wide literal makes the joined
        // macro string wide.
        path = path.substr(0, path.find_last_of(L"\\/") + 1) + L"" ZELMOT_HOTKEY_HOLDER;
        // The process id keeps test runs going on at the same time from sharing an event.
        const std::wstring event_name = L"Local\\zelmot-hotkey-holder-" + std::to_wstring(GetCurrentProcessId());
        // Created before the helper starts, so the name exists by the time the helper looks for
        // it.
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, event_name.c_str());
        if (test::start_process(L"\"" + path + L"\" " + combo + L" " + event_name, info_, path.c_str())) {
            // Waiting on the process as well ends the wait early if the helper exits without
            // signalling; that gives the second index, and held_ stays false.
            HANDLE waits[2] = {ready, info_.hProcess};
            held_ = WaitForMultipleObjects(2, waits, FALSE, 30000) == WAIT_OBJECT_0;
        }
        CloseHandle(ready);
    }
    ~HeldElsewhere() {
        if (info_.hProcess) {
            TerminateProcess(info_.hProcess, 0);
            // TerminateProcess only begins the ending. The wait makes sure the process is gone,
            // and its hotkey with it, before the test registers the same combination.
            WaitForSingleObject(info_.hProcess, 30000);
            CloseHandle(info_.hProcess);
            CloseHandle(info_.hThread);
        }
    }
    bool held() const { return held_; }

private:
    // Zeroed, so the destructor can tell that no process was started.
    PROCESS_INFORMATION info_{};
    bool held_ = false;
};

TEST(SystemHotkeys, ACombinationAnotherProgramHoldsIsRefused) {
    auto registry = create_system_hotkey_registry();
    ASSERT_TRUE(registry);
    {
        HeldElsewhere other(L"alt+printscreen");
        ASSERT_TRUE(other.held()) << "the helper could not take the hotkey";
        auto refused = registry->register_combo("alt+printscreen");
        ASSERT_FALSE(refused.has_value());
        // 1409 is the Windows error for a hotkey that is already registered.
        EXPECT_NE(refused.error().find("(os error 1409)"), std::string::npos) << refused.error();
    }
    // Once the other program is gone the combination is free again.
    EXPECT_TRUE(registry->register_combo("alt+printscreen").has_value());
}

// Dispatches messages for about 200 ms and leaves the channel alone, so the caller can check that
// nothing arrived.
void pump_for_a_moment() {
    for (int i = 0; i < 10; ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        std::this_thread::sleep_for(20ms);
    }
}

TEST(SystemHotkeys, EachOfferedCombinationSendsOneScreenshotUnlessACaptureIsBusy) {
    struct Case {
        const char* combo;
        std::vector<WORD> keys;
    };
    const Case cases[] = {
        {"alt+printscreen", {VK_MENU, VK_SNAPSHOT}},
        {"ctrl+alt+printscreen", {VK_CONTROL, VK_MENU, VK_SNAPSHOT}},
        {"ctrl+shift+s", {VK_CONTROL, VK_SHIFT, 'S'}},
        {"printscreen", {VK_SNAPSHOT}},
    };
    auto [tx, rx] = make_channel<AppCommand>();
    SharedFlag busy(false);
    install_system_hotkey_handler(tx, busy, RepaintHandle());
    auto registry = create_system_hotkey_registry();
    ASSERT_TRUE(registry);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.combo);
        auto hotkey = registry->register_combo(c.combo);
        ASSERT_TRUE(hotkey.has_value()) << hotkey.error();

        send_keys(c.keys);
        EXPECT_EQ(pump_until_command(rx), command(AppCommandTag::CaptureScreenshot));

        busy.set(true);
        send_keys(c.keys);
        // The press has to be handled while the flag is still set; cleared earlier, a press still
        // in the queue could count as a normal one.
        pump_for_a_moment();
        busy.set(false);
        EXPECT_FALSE(rx.try_recv().has_value()) << "a press during a capture is ignored";

        // A further press shows that the ignored one left nothing blocked.
        send_keys(c.keys);
        EXPECT_EQ(pump_until_command(rx), command(AppCommandTag::CaptureScreenshot));
        pump_for_a_moment();
        EXPECT_FALSE(rx.try_recv().has_value()) << "one press, one command";
        registry->unregister(*hotkey);
    }
    install_system_hotkey_handler(CommandSender(), SharedFlag(), RepaintHandle());
}

// LoadIconW returns a shared system icon that must not be destroyed, so the image gets a copy.
TrayIconImage stock_icon() { return TrayIconImage(CopyIcon(LoadIconW(nullptr, IDI_APPLICATION))); }

TEST(NotifyTrayIcon, ShellCallbacksBecomeCommandsAndAShellRestartKeepsTheIcon) {
    auto icon = NotifyAreaIcon::create(stock_icon(), "Zelmot");
    if (!icon) GTEST_SKIP() << "no notification area in this session";
    auto [tx, rx] = make_channel<AppCommand>();
    SharedFlag tray_click(false);
    install_notify_tray_handler(tx, RepaintHandle(), tray_click);
    HWND window = FindWindowW(L"ZelmotTrayIconWindow", nullptr);
    ASSERT_NE(window, nullptr);
    // The right-button case expects the menu at the pointer, so the pointer is put at a known
    // point first.
    ASSERT_TRUE(SetCursorPos(300, 200));
    constexpr UINT kCallback = WM_APP + 1;  // the icon's callback message
    struct Case {
        UINT mouse_message;
        bool tray_click_captures;
        std::optional<AppCommand> expected;
    };
    const Case cases[] = {
        {WM_RBUTTONDOWN, false, std::nullopt},
        {WM_RBUTTONUP, false, show_tray_menu_command(300, 200)},
        {WM_LBUTTONDOWN, false, std::nullopt},
        {WM_LBUTTONUP, false, command(AppCommandTag::Show)},
        {WM_LBUTTONUP, true, command(AppCommandTag::CaptureScreenshot)},
        {WM_LBUTTONDBLCLK, true, std::nullopt},
        {WM_MBUTTONUP, false, std::nullopt},
        {WM_MOUSEMOVE, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "message 0x" << std::hex << c.mouse_message);
        tray_click.set(c.tray_click_captures);
        // SendMessageW returns only after the window has processed the message, so the channel can
        // be read at once without pumping.
        SendMessageW(window, kCallback, 1, LPARAM(c.mouse_message));
        auto got = rx.try_recv();
        EXPECT_EQ(got.has_value() ? std::optional<AppCommand>(*got.value) : std::nullopt, c.expected);
    }
    // The shell came back: the icon is added again and can still change its image.
    SendMessageW(window, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icon->set_image(stock_icon()));
    install_notify_tray_handler(CommandSender(), RepaintHandle(), SharedFlag());
}

void mouse_buttons(std::initializer_list<DWORD> flags) {
    std::vector<INPUT> inputs;
    for (DWORD f : flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dwFlags = f;
        inputs.push_back(in);
    }
    SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
}

// Blocks for up to 5 s without pumping messages, which suits a sender on another thread; a timeout
// gives nullopt.
std::optional<AppCommand> wait_for_command(CommandReceiver& rx) {
    auto got = rx.recv_timeout(5s);
    if (!got.has_value()) return std::nullopt;
    return *got.value;
}

TEST(MouseChordThread, RightPressedWhileLeftIsHeldSendsOneScreenshot) {
    auto [tx, rx] = make_channel<AppCommand>();
    SharedFlag stop(false), enabled(true), busy(false);
    std::thread chord = start_mouse_chord_thread(tx, stop, enabled, busy, RepaintHandle());
    tx.reset();
    std::this_thread::sleep_for(300ms);  // the thread sees both buttons up first
    mouse_buttons({MOUSEEVENTF_LEFTDOWN});
    // Pauses between the button events let the thread see each state by itself, here left down
    // with right still up.
    std::this_thread::sleep_for(100ms);
    mouse_buttons({MOUSEEVENTF_RIGHTDOWN});
    EXPECT_EQ(wait_for_command(rx), command(AppCommandTag::CaptureScreenshot));
    // Clicking right again while left stays down is not a new chord.
    mouse_buttons({MOUSEEVENTF_RIGHTUP});
    std::this_thread::sleep_for(100ms);
    mouse_buttons({MOUSEEVENTF_RIGHTDOWN});
    std::this_thread::sleep_for(200ms);
    mouse_buttons({MOUSEEVENTF_RIGHTUP, MOUSEEVENTF_LEFTUP});
    stop.set(true);
    // After the join the thread can send nothing more, so an empty channel proves that the second
    // right press added no command. The stop flag must be set before, or the join would not
    // return.
    chord.join();
    EXPECT_FALSE(rx.try_recv().has_value());
}

}  // namespace
}  // namespace zelmot
