// How long the whole program takes from the screenshot hotkey, through a selection, to the
// editor on screen, against one plain grab of the screen (counted as the overlay's timing
// counts it). The program runs as a user has it; this process is the user: it presses the
// hotkey, drags the selection and reads the screen through grabs, over a desktop of its own
// whose every pixel it knows. Windows program, run on the test bed by scripts/bench.
//   editor_appear_timing [runs]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <vector>

#include "capture/region_selection_win.h"
#include "capture/screen_capture_win.h"
#include "editor/window/editor_layout.h"
#include "grab_timing_win.h"
#include "support/pattern_desktop_win.h"
#include "support/program_driver_win.h"
#include "timing.h"

namespace zelmot {
namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
using namespace std::chrono_literals;
using test::kEditorTitle;

constexpr int kDimAlpha = 155;  // the overlay's dimming of the frozen picture

void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
}

// Polls without sleeping between looks, unlike the test driver's wait, for the timing's sake.
template <typename Pred>
bool poll_until(Pred pred, std::chrono::milliseconds patience) {
    const auto end = Clock::now() + patience;
    while (Clock::now() < end) {
        pump();
        if (pred()) return true;
    }
    return false;
}

void pause_for(std::chrono::milliseconds time) {
    poll_until([] { return false; }, time);
}

// The user's input at once, without the driver's pause after each event, so that the
// moment it went out is the moment timed.
void send(INPUT in) { SendInput(1, &in, sizeof(INPUT)); }

// --- the desktop -------------------------------------------------------------------------

using test::pattern_at;

// The pattern over nearly all of the screen: one pixel short of full-screen and a tool window,
// as under the overlay's timing.
constexpr test::DesktopStyle kDesktopStyle{L"ZelmotTimingPattern", L"", WS_EX_TOOLWINDOW, 1};

// --- reading the screen ------------------------------------------------------------------

int channel_gap(Rgba8 a, Rgba8 b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}
Rgba8 dimmed(Rgba8 c) {
    return {uint8_t(c.r * kDimAlpha / 255), uint8_t(c.g * kDimAlpha / 255), uint8_t(c.b * kDimAlpha / 255), 255};
}

struct ProbeCount {
    int plain = 0, dim = 0;  // pixels showing the pattern, the dimmed pattern
    int black = 0;           // the window's shape over pixels not drawn yet
    int other = 0;           // anything else: what the window drew
};

// A grab of the rectangle, as a user's screen shows it.
std::optional<ProbeCount> probe(CaptureSurface& surface, const ScreenRect& at) {
    if (!grab_screen_into(surface, at, false, {})) return std::nullopt;
    ProbeCount count;
    const uint8_t* px = surface.pixels();
    for (int y = 0; y < at.height(); ++y) {
        for (int x = 0; x < at.width(); ++x, px += 4) {
            const Rgba8 seen{px[2], px[1], px[0], 255};
            const Rgba8 plain = pattern_at(at.x() + x, at.y() + y);
            if (channel_gap(seen, plain) <= 2) {
                ++count.plain;
            } else if (channel_gap(seen, dimmed(plain)) <= 3) {
                ++count.dim;
            } else if (seen == Rgba8{0, 0, 0, 255}) {
                ++count.black;
            } else {
                ++count.other;
            }
        }
    }
    return count;
}

// --- the program -------------------------------------------------------------------------

struct AppearTimes {
    double overlay_on_screen = 0;  // hotkey to the dimmed screen
    double editor_shown = 0;       // release to the editor's window visible
    double editor_on_screen = 0;   // release to its first frame on the screen
    double panels_on_screen = 0;   // release to its panels drawn (the first frame leaves them out)
    bool ok = false;
};

class Bench {
public:
    Bench(const ScreenRect& area) : area_(area) {
        // The selection: a good part of the screen, away from its edges.
        selection_ = {area.x() + area.width() * 3 / 10, area.y() + area.height() * 3 / 10, area.width() * 3 / 10,
                      area.height() * 3 / 10};
        const EditorPanelPlacement p = place_editor_panels(
            RectF::from_edges(float(selection_.x() - area.x()), float(selection_.y() - area.y()),
                              float(selection_.x() - area.x() + selection_.width()),
                              float(selection_.y() - area.y() + selection_.height())),
            RectF::from_edges(0, 0, float(area.width()), float(area.height())));
        // Around the centre of the close button, the first of the window actions (38 points).
        close_probe_ = {area.x() + int(p.side) + 19 - 6, area.y() + int(p.top) + 19 - 6, 12, 12};
        dim_probe_ = {area.x() + area.width() / 2, area.y() + 5, 16, 4};  // far from the selection
    }

    // One screenshot: hotkey, drag, the editor on screen, then Escape.
    AppearTimes shoot() {
        AppearTimes t;
        auto close_surface = create_capture_surface(close_probe_);
        auto dim_surface = create_capture_surface(dim_probe_);
        if (!close_surface || !dim_surface) return t;
        SetCursorPos(selection_.x(), selection_.y());
        pause_for(50ms);

        send(test::key_input(VK_MENU, false));
        pause_for(20ms);
        const auto command = Clock::now();
        send(test::key_input(VK_SNAPSHOT, false));
        send(test::key_input(VK_SNAPSHOT, true));
        send(test::key_input(VK_MENU, true));
        const bool overlay = poll_until(
            [&] {
                if (!test::visible_window(kSelectionWindowClass, nullptr)) return false;
                auto seen = probe(*dim_surface, dim_probe_);
                return seen && seen->dim > seen->plain + seen->other;
            },
            3s);
        if (!overlay) return t;
        t.overlay_on_screen = ms_since(command);

        // The drag, paced as a hand moves: down, four steps, up.
        pause_for(100ms);
        send(test::button_input(MOUSEEVENTF_LEFTDOWN));
        pause_for(40ms);
        for (int i = 1; i <= 4; ++i) {
            SetCursorPos(selection_.x() + selection_.width() * i / 4, selection_.y() + selection_.height() * i / 4);
            pause_for(40ms);
        }
        const auto release = Clock::now();
        send(test::button_input(MOUSEEVENTF_LEFTUP));
        const int probe_pixels = close_probe_.width() * close_probe_.height();
        const bool shown = poll_until(
            [&] {
                if (!t.editor_shown && test::visible_window(nullptr, kEditorTitle)) t.editor_shown = ms_since(release);
                if (!t.editor_shown) return false;
                // The window's first frame takes the place of the overlay at the close button,
                // drawn or, where the toolkit leaves a new panel out of its first frame, black.
                auto seen = probe(*close_surface, close_probe_);
                if (!seen) return false;
                if (!t.editor_on_screen && (seen->black + seen->other) * 3 >= probe_pixels) {
                    t.editor_on_screen = ms_since(release);
                }
                if (seen->other * 3 >= probe_pixels) t.panels_on_screen = ms_since(release);
                return t.panels_on_screen > 0;
            },
            5s);
        if (!shown) return t;
        if (!t.editor_on_screen) t.editor_on_screen = t.panels_on_screen;
        t.ok = true;

        pause_for(300ms);
        send(test::key_input(VK_ESCAPE, false));
        send(test::key_input(VK_ESCAPE, true));
        poll_until([] { return !test::visible_window(nullptr, kEditorTitle) && !FindWindowW(kSelectionWindowClass, nullptr); },
                   5s);
        pause_for(500ms);  // the desktop repainted before the next run
        return t;
    }

private:
    ScreenRect area_, selection_, close_probe_, dim_probe_;
};

int run(int runs) {
    const ScreenRect area = get_virtual_screen_rect();
    SetCursorPos(area.x() + area.width() - 2, area.y() + area.height() - 2);
    test::DesktopWindow desktop(area, test::pattern_picture(area), kDesktopStyle);
    pause_for(500ms);

    const auto plain = bench::time_plain_grabs(area, runs * 2);
    if (!plain) return std::fprintf(stderr, "%s\n", plain.error().c_str()), 1;

    test::TempDir settings("zelmot-appear-timing");
    test::Program program(ZELMOT_PROGRAM, settings.path());
    if (!program.started()) return std::fprintf(stderr, "the program did not start\n"), 1;
    if (!test::main_window_moved_to({area.x(), area.y()})) return std::fprintf(stderr, "no main window\n"), 1;

    Bench bench(area);
    // Warm-up, left out: start-up registers the hotkey after the window, so it is tried until
    // a screenshot goes through.
    bool warm = false;
    for (int attempt = 0; attempt < 10 && !warm; ++attempt) warm = bench.shoot().ok;
    if (!warm) return std::fprintf(stderr, "the hotkey never opened the editor\n"), 1;

    std::vector<double> overlay, shown, on_screen, panels, total;
    for (int i = 0; i < runs; ++i) {
        const AppearTimes t = bench.shoot();
        if (!t.ok) return std::fprintf(stderr, "run %d: the editor did not appear\n", i + 1), 1;
        overlay.push_back(t.overlay_on_screen);
        shown.push_back(t.editor_shown);
        on_screen.push_back(t.editor_on_screen);
        panels.push_back(t.panels_on_screen);
        total.push_back(t.overlay_on_screen + t.panels_on_screen);
    }

    const double grab = plain->surface_and_grab;
    auto grabs = [&](double v) { return grab > 0 ? v / grab : 0.0; };
    std::printf("area %d x %d, %d runs (medians)\n", area.width(), area.height(), runs);
    std::printf("  %-46s %7.1f ms\n", "plain grab (BitBlt only)", plain->grab_only);
    std::printf("  %-46s %7.1f ms\n", "plain grab (surface + BitBlt)", grab);
    auto line = [&](const char* what, double v) { std::printf("  %-46s %7.1f ms  = %.2f grabs\n", what, v, grabs(v)); };
    line("hotkey to dimmed screen visible", median(overlay));
    line("release to editor window shown", median(shown));
    line("release to editor's first frame on screen", median(on_screen));
    line("release to editor visible with its panels", median(panels));
    line("command to editor visible, less the drag", median(total));
    return 0;
}

}  // namespace
}  // namespace zelmot

int main(int argc, char** argv) {
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    return zelmot::run(argc > 1 ? std::max(1, std::atoi(argv[1])) : 7);
}
