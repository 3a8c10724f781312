// How long the region-selection overlay takes to appear, against one plain grab of the same
// area. Windows program, run on the test bed by scripts/bench; prints medians in ms.
//   selection_overlay_timing [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "capture/region_selection_win.h"
#include "base/editor_presented.h"
#include "capture/screen_capture_win.h"
#include "grab_timing_win.h"
#include "timing.h"

namespace zelmot {
namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
using namespace std::chrono_literals;

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// A white window over nearly all of the area, so that the dimmed overlay can be seen on
// screen; one pixel short of full-screen so that no window manager lifts it above the overlay,
// and a tool window so that the overlay does not offer it (and show it bright) under the cursor.
HWND show_white_backdrop(const ScreenRect& area) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = L"ZelmotTimingBackdrop";
    RegisterClassW(&wc);
    HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, wc.lpszClassName, L"", WS_POPUP | WS_VISIBLE, area.x(), area.y(),
                                  area.width() - 1, area.height(), nullptr, nullptr, wc.hInstance, nullptr);
    UpdateWindow(window);
    const auto end = Clock::now() + 500ms;
    while (Clock::now() < end) {
        pump();
        std::this_thread::sleep_for(10ms);
    }
    return window;
}

struct OverlayTimes {
    double window_shown = 0;  // the overlay window exists and is visible
    double on_screen = 0;     // the screen shows its dimmed picture
};

// Read through a grab, as the user's screen would be: a 1 x 1 picture at the probe point.
bool screen_is_dimmed(CaptureSurface& probe, const ScreenRect& at) {
    if (!grab_screen_into(probe, at, false, {})) return false;
    const uint8_t red = probe.pixels()[2];
    return red > 100 && red < 200;  // white dimmed to 155
}

OverlayTimes time_overlay(const ScreenRect& area) {
    const ScreenRect probe_at{area.x() + area.width() / 2, area.y() + 5, 1, 1};  // far from the cursor
    auto probe = create_capture_surface(probe_at);
    if (!probe) return {};
    auto [outcome_tx, outcome_rx] = make_channel<CaptureOutcome>();
    auto [presented_tx, presented_rx] = make_channel<EditorPresented>();
    SharedFlag busy(true);
    OverlayTimes times;
    const auto start = Clock::now();
    std::thread thread(run_region_selection_thread, std::move(outcome_tx), std::move(presented_rx), RepaintHandle(),
                       busy, area, CaptureMode::Screenshot);
    HWND overlay = nullptr;
    while (ms_since(start) < 10000) {
        pump();  // the overlay's activation talks to this thread's window, as to the main window
        if (!overlay) {
            overlay = FindWindowW(kSelectionWindowClass, nullptr);
            if (overlay && IsWindowVisible(overlay)) {
                times.window_shown = ms_since(start);
            } else {
                overlay = nullptr;
            }
        }
        if (overlay && screen_is_dimmed(*probe, probe_at)) {
            times.on_screen = ms_since(start);
            break;
        }
    }
    if (overlay) PostMessageW(overlay, WM_CLOSE, 0, 0);
    thread.join();
    // Let the desktop repaint the backdrop before the next run.
    const auto end = Clock::now() + 300ms;
    while (Clock::now() < end) {
        pump();
        std::this_thread::sleep_for(10ms);
    }
    return times;
}

int run(int runs) {
    const ScreenRect area = get_virtual_screen_rect();
    SetCursorPos(area.x() + area.width() - 2, area.y() + area.height() - 2);
    HWND backdrop = show_white_backdrop(area);

    const auto plain = bench::time_plain_grabs(area, runs * 2);
    if (!plain) return std::fprintf(stderr, "%s\n", plain.error().c_str()), 1;

    std::vector<double> shown, visible;
    for (int i = 0; i < runs; ++i) {
        const OverlayTimes t = time_overlay(area);
        shown.push_back(t.window_shown);
        visible.push_back(t.on_screen);
    }
    DestroyWindow(backdrop);

    const double grab = plain->surface_and_grab;
    std::printf("area %d x %d, %d runs (medians)\n", area.width(), area.height(), runs);
    std::printf("  plain grab (BitBlt only)            %8.1f ms\n", plain->grab_only);
    std::printf("  plain grab (surface + BitBlt)       %8.1f ms\n", grab);
    std::printf("  command to overlay window shown     %8.1f ms\n", median(shown));
    std::printf("  command to dimmed screen visible    %8.1f ms  = %.2f grabs (goal: at most 3)\n", median(visible),
                grab > 0 ? median(visible) / grab : 0.0);
    return 0;
}

}  // namespace
}  // namespace zelmot

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return zelmot::run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 9);
}
