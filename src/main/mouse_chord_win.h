// The two-button mouse thread on Windows: polls the buttons with GetAsyncKeyState.
#pragma once

#include <functional>
#include <thread>

#include "main/mouse_chord.h"

namespace zelmot {

// Both buttons as GetAsyncKeyState sees them now (its most significant bit).
MouseButtonsDown read_mouse_buttons();

// Runs the chord loop on a thread of its own until `stop` is set; `fire` runs on that thread.
std::thread start_mouse_chord_polling(SharedFlag stop, SharedFlag enabled, SharedFlag capture_busy,
                                      std::function<void()> fire);

}  // namespace zelmot
