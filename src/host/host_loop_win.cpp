#include "host/host_loop_win.h"

#include <algorithm>
#include <utility>

#include "host/host_state_win.h"

namespace zelmot {
namespace {

constexpr UINT kWakeMessage = WM_APP + 1;

}  // namespace

void RepaintWake::request_repaint(std::string_view, std::chrono::milliseconds delay) {
    const auto when = HostClock::now() + delay;
    {
        std::lock_guard lock(mutex);
        if (!due || when < *due) due = when;
    }
    PostThreadMessageW(thread_id, kWakeMessage, 0, 0);
}

void run_event_loop(const std::function<void()>& run_frame) {
    HostState& state = host_state();
    RepaintWake& wake = *state.wake;
    state.frame_wanted = true;
    while (!state.quit) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                state.quit = true;
                break;
            }
            if (msg.message == kWakeMessage && msg.hwnd == nullptr) continue;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
            // ImGui reads button states once a frame: a press and its release in the
            // same frame would be lost, so each button change gets a frame of its own.
            if (state.button_changed) break;
        }
        state.button_changed = false;
        if (state.quit) break;
        const auto now = HostClock::now();
        {
            std::lock_guard lock(wake.mutex);
            if (wake.due && *wake.due <= now) {
                wake.due.reset();
                state.frame_wanted = true;
            }
        }
        if (state.frame_wanted) {
            state.frame_wanted = false;
            const bool follow_up = std::exchange(state.input_seen, false);
            run_frame();
            // One more frame after input: ImGui shows some effects of input (opened
            // popups, hover after a click) only a frame later.
            if (follow_up) state.frame_wanted = true;
            continue;
        }
        DWORD timeout = INFINITE;
        {
            std::lock_guard lock(wake.mutex);
            if (wake.due) {
                auto ms = std::chrono::ceil<std::chrono::milliseconds>(*wake.due - HostClock::now()).count();
                timeout = DWORD(std::max<long long>(ms, 0));
            }
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, timeout, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

}  // namespace zelmot
