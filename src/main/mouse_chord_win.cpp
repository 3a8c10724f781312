/*
 * Supplies the chord loop with real button reads, a real sleep and its own thread.
 */
#include "main/mouse_chord_win.h"

#include <windows.h>

namespace zelmot {

MouseButtonsDown read_mouse_buttons() {
    // The mask keeps the "down now" bit and drops the "pressed since" bit.
    const bool left = (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0;
    const bool right = (GetAsyncKeyState(VK_RBUTTON) & 0x8000) != 0;
    return {left, right};
}

std::thread start_mouse_chord_polling(SharedFlag stop, SharedFlag enabled, SharedFlag capture_busy,
                                      std::function<void()> fire) {
    MouseChordLoop loop{std::move(stop), std::move(enabled), std::move(capture_busy), read_mouse_buttons,
                        [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); }, std::move(fire)};
    // The thread owns its copy of the loop; the caller must join or detach it.
    return std::thread([loop = std::move(loop)] { run_mouse_chord_loop(loop); });
}

}  // namespace zelmot
