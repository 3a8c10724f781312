// Time of a full-screen GDI grab (no cursor, no ring) against a plain copy of the same
// number of bytes. Runs under the test bed's Wine; prints one line per measurement.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "capture/screen_capture_win.h"

int main() {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const zelmot::ScreenRect screen = zelmot::get_virtual_screen_rect();
    auto surface = zelmot::create_capture_surface(screen);
    if (!surface) {
        std::fprintf(stderr, "grab_bench: %s\n", surface.error().c_str());
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    constexpr int kRuns = 30;
    auto best_of = [&](auto&& body) {
        double best = 1e9, total = 0;
        for (int i = 0; i < kRuns; ++i) {
            const auto t0 = Clock::now();
            body();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            best = std::min(best, ms);
            total += ms;
        }
        return std::pair{best, total / kRuns};
    };
    auto [grab_best, grab_mean] = best_of([&] { (void)zelmot::grab_screen_into(*surface, screen, false, {}); });
    const size_t bytes = surface->byte_size();
    std::vector<uint8_t> copy(bytes);
    auto [copy_best, copy_mean] = best_of([&] { std::memcpy(copy.data(), surface->pixels(), bytes); });
    std::printf("screen %dx%d, %zu bytes\n", screen.width(), screen.height(), bytes);
    std::printf("grab_screen_into   best %8.3f ms  mean %8.3f ms\n", grab_best, grab_mean);
    std::printf("plain copy         best %8.3f ms  mean %8.3f ms\n", copy_best, copy_mean);
    return 0;
}
