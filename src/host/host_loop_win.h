// The host's event loop on the main thread: a frame when something asked for one, else
// sleep until input or the nearest timed repaint; never spins.
#pragma once

#include <functional>

namespace zelmot {

// Runs until the state's quit is set or WM_QUIT arrives.
void run_event_loop(const std::function<void()>& run_frame);

}  // namespace zelmot
