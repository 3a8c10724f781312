// Message pumping for Windows tests whose windows belong to the test's own thread.
#pragma once

#include <windows.h>

#include <chrono>
#include <thread>

namespace zelmot::test {

// Dispatches every message waiting for this thread.
inline void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Keeps dispatching for a while, as an idle message loop would.
inline void pump_for(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace zelmot::test
