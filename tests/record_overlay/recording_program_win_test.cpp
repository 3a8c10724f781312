// The program itself recording on the test bed: the main window's video button, a drag in
// the overlay, the recording panel, "Начать запись", clicks inside the region, a move of the
// panel by its grip and "Стоп" leave "Запись-<ms>.mp4" in the save folder, as the bed's
// encoder wrote it. The close pill before the start, and the same steps on Wine's own
// writer (the ...WithoutTheEncoder case, run with Wine's builtin mfreadwrite), leave none.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "capture/region_selection_win.h"
#include "support/mp4_probe_win.h"
#include "support/message_pump_win.h"
#include "support/program_driver_win.h"
#include "record_overlay/recording_panel.h"
#include "record_overlay/recording_panel_win.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace zelmot {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test::click_at;
using test::pump_for;
using test::wait_until;

constexpr uint32_t kRingColor = panel_rgb(255, 235, 59);  // the default click highlight, #FFEB3B
constexpr COLORREF kMarkerColor = RGB(0, 200, 0);
// The video button's centre in the main window's client area (its layout: a 24-point margin,
// the 36-point logo row, a 16-point gap, the screenshot button and a 6-point gap).
constexpr int32_t kVideoButtonY = 151;

// A solid window of one colour, the thing the recording is moved onto.
class Marker {
public:
    explicit Marker(const RECT& r) {
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = CreateSolidBrush(kMarkerColor);
            wc.lpszClassName = L"ZelmotTestMarker";
            return RegisterClassW(&wc) != 0;
        }();
        EXPECT_TRUE(registered);
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, L"ZelmotTestMarker", L"marker",
                                  WS_POPUP | WS_VISIBLE, r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
        EXPECT_TRUE(window_);
    }
    ~Marker() { DestroyWindow(window_); }

private:
    HWND window_ = nullptr;
};

// The program with a save folder of its own and click highlighting on.
class RecordingBed {
public:
    RecordingBed() {
        Settings settings = make_default_settings();
        settings.screenshot_dir = videos_.path();
        settings.show_click_highlight = true;
        settings.click_highlight_color = "#FFEB3B";
        settings.show_cursor_in_video = true;
        EXPECT_TRUE(test::save_program_settings(app_data_.path(), settings));
    }

    // Starts the program and selects `region` in video mode; the recording panel is up after.
    HWND open_panel(const ScreenRect& region) {
        program_ = std::make_unique<test::Program>(ZELMOT_PROGRAM, app_data_.path());
        EXPECT_TRUE(program_->started());
        HWND main = test::wait_for_window(nullptr, test::kMainWindowTitle);
        EXPECT_TRUE(main) << "no main window";
        if (!main) return nullptr;
        std::this_thread::sleep_for(500ms);  // the first frames of the window
        RECT client{};
        GetClientRect(main, &client);
        POINT button{client.right / 2, kVideoButtonY};
        ClientToScreen(main, &button);
        click_at(button.x, button.y);
        EXPECT_TRUE(test::wait_for_window(kSelectionWindowClass, nullptr)) << "the video button did not open the overlay";
        std::this_thread::sleep_for(300ms);
        test::drag({region.x(), region.y()}, {region.x() + region.width(), region.y() + region.height()});
        HWND panel = test::wait_for_window(kRecordingPanelClass, nullptr);
        EXPECT_TRUE(panel) << "no recording panel";
        std::this_thread::sleep_for(200ms);
        return panel;
    }

    // The panel's pill centre on the screen.
    static POINT pill_centre(HWND panel, PanelZone zone) {
        RECT r{};
        GetWindowRect(panel, &r);
        const PanelPills pills = panel_pills({0, 0, kPanelBarWidth, kPanelBarHeight});  // bar above the region
        const Rect& p = zone == PanelZone::MainButton    ? pills.main_button
                        : zone == PanelZone::CloseButton ? pills.close_button
                                                         : pills.grip;
        return {r.left + (p.x() + p.right()) / 2, r.top + (p.y() + p.bottom()) / 2};
    }
    // The region the panel frames (the bar above it, not at the right edge).
    static ScreenRect framed_region(HWND panel) {
        RECT r{};
        GetWindowRect(panel, &r);
        return {r.left + kPanelFrameThickness, r.top + kPanelBarHeight + kPanelFrameThickness,
                r.right - r.left - 2 * kPanelFrameThickness, r.bottom - r.top - kPanelBarHeight - 2 * kPanelFrameThickness};
    }

    bool panel_gone() const {
        return wait_until([] { return FindWindowW(kRecordingPanelClass, nullptr) == nullptr; });
    }
    // The files in the save folder.
    std::vector<std::filesystem::path> videos() const {
        std::vector<std::filesystem::path> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(videos_.path(), ec)) found.push_back(entry.path());
        return found;
    }

private:
    test::TempDir app_data_{"zelmot-rec-settings"};
    test::TempDir videos_{"zelmot-rec-videos"};
    std::unique_ptr<test::Program> program_;
};

bool ring_coloured(const encoder_bed::DecodedFrame& frame, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= frame.width || y >= frame.height) return false;
    const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    const int r = kRingColor & 0xFF, g = (kRingColor >> 8) & 0xFF, b = (kRingColor >> 16) & 0xFF;
    return std::abs(p[0] - r) < 70 && std::abs(p[1] - g) < 70 && std::abs(p[2] - b) < 90;
}

// A ring of radius 15 around the point: most of its compass points carry the ring's colour.
bool shows_ring(const encoder_bed::DecodedFrame& frame, int32_t cx, int32_t cy) {
    constexpr int kPoints[8][2] = {{15, 0}, {-15, 0}, {0, 15}, {0, -15}, {11, 11}, {-11, 11}, {11, -11}, {-11, -11}};
    int hits = 0;
    for (const auto& d : kPoints) {
        bool found = false;
        for (int e = -1; e <= 1 && !found; ++e) found = ring_coloured(frame, cx + d[0] + e, cy + d[1]) ||
                                                     ring_coloured(frame, cx + d[0], cy + d[1] + e);
        hits += found ? 1 : 0;
    }
    return hits >= 6;
}

bool shows_marker(const encoder_bed::DecodedFrame& frame, int32_t x, int32_t y) {
    const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
    return p[0] < 60 && p[1] > 150 && p[2] < 60;
}

TEST(RecordingProgram, ARecordingThroughThePanelIsSavedWithRingsAndFollowsTheGrip) {
    RecordingBed bed;
    const ScreenRect selection{300, 200, 401, 251};
    HWND panel = bed.open_panel(selection);
    ASSERT_TRUE(panel);
    const ScreenRect region = RecordingBed::framed_region(panel);
    // A green marker right of the region: outside it until the grip moves the region on.
    constexpr int32_t kMove = 160;
    const RECT marker_rect{region.x() + region.width() + 20, region.y() + 60, region.x() + region.width() + 100,
                           region.y() + 140};
    Marker marker(marker_rect);
    pump_for(300ms);  // the marker paints while this thread dispatches its messages

    const POINT start = RecordingBed::pill_centre(panel, PanelZone::MainButton);
    click_at(start.x, start.y);
    const Clock::time_point started = Clock::now();
    pump_for(1s);
    const POINT click{region.x() + 120, region.y() + 100};
    click_at(click.x, click.y);
    const double click_at_s = std::chrono::duration<double>(Clock::now() - started).count();
    SetCursorPos(region.x() + region.width() - 30, region.y() + region.height() - 30);  // the cursor off the ring
    pump_for(1500ms);

    const POINT grip = RecordingBed::pill_centre(panel, PanelZone::NoButton);
    test::drag(grip, {grip.x + kMove, grip.y});
    pump_for(1s);
    const POINT stop = RecordingBed::pill_centre(panel, PanelZone::MainButton);
    click_at(stop.x, stop.y);
    ASSERT_TRUE(bed.panel_gone()) << "the recording did not end";

    const std::vector<std::filesystem::path> files = bed.videos();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_TRUE(std::regex_match(files[0].filename().wstring(), std::wregex(LR"(Запись-\d{13}\.mp4)")))
        << files[0].filename().string();
    auto facts = encoder_bed::probe_mp4(files[0]);
    ASSERT_TRUE(facts) << facts.error();
    EXPECT_EQ(facts->codec, "h264");
    EXPECT_EQ(std::make_pair(facts->width, facts->height),
              std::make_pair(selection.width() & ~1, selection.height() & ~1));
    ASSERT_GE(facts->times.size(), 20u);
    // About 30 a second: never closer than a period allows (no catch-up), and not sparse.
    const double span_s = double(facts->times.back() - facts->times.front()) / 1e7;
    const double rate = double(facts->times.size() - 1) / span_s;
    EXPECT_LE(rate, 30.5) << facts->times.size() << " frames over " << span_s << " s";
    EXPECT_GE(rate, 10.0) << facts->times.size() << " frames over " << span_s << " s";

    // Frames near the click show the ring around its point; frames long after it do not.
    const int32_t cx = click.x - region.x(), cy = click.y - region.y();
    bool ring_seen = false;
    int ring_frames_checked = 0;
    for (size_t i = 0; i < facts->times.size(); ++i) {
        const double t = double(facts->times[i] - facts->times.front()) / 1e7;
        const bool soon_after = t >= click_at_s - 0.3 && t <= click_at_s + 0.6;
        const bool long_after = t >= click_at_s + 1.2 && t <= click_at_s + 1.4;
        if (!soon_after && !long_after) continue;
        auto frame = encoder_bed::decode_mp4_frame(files[0], int(i));
        ASSERT_TRUE(frame) << frame.error();
        if (soon_after) ring_seen = ring_seen || shows_ring(*frame, cx, cy);
        if (long_after) {
            EXPECT_FALSE(shows_ring(*frame, cx, cy)) << "a ring at " << t << " s, the click was at " << click_at_s;
            ++ring_frames_checked;
        }
    }
    EXPECT_TRUE(ring_seen) << "no frame near the click at " << click_at_s << " s shows the ring";
    EXPECT_GT(ring_frames_checked, 0);

    // The grip moved the recorded area onto the marker: the last frame shows it, the first not.
    auto first = encoder_bed::decode_mp4_frame(files[0], 0);
    auto last = encoder_bed::decode_mp4_frame(files[0], int(facts->times.size()) - 1);
    ASSERT_TRUE(first && last);
    const int32_t mx = (marker_rect.left + marker_rect.right) / 2 - (region.x() + kMove);
    const int32_t my = (marker_rect.top + marker_rect.bottom) / 2 - region.y();
    ASSERT_TRUE(mx >= 0 && mx < last->width);
    EXPECT_TRUE(shows_marker(*last, mx, my)) << "the moved region does not show the marker";
    EXPECT_FALSE(shows_marker(*first, mx, my));
}

TEST(RecordingProgram, TheClosePillBeforeTheStartLeavesNoFile) {
    RecordingBed bed;
    HWND panel = bed.open_panel({300, 200, 300, 200});
    ASSERT_TRUE(panel);
    const POINT close = RecordingBed::pill_centre(panel, PanelZone::CloseButton);
    click_at(close.x, close.y);
    ASSERT_TRUE(bed.panel_gone());
    EXPECT_TRUE(bed.videos().empty());
}

// Run in a process whose Wine writer is its own (see the CMake entry): the encoder's error
// ends the recording, and neither the part file nor the video is left.
TEST(RecordingProgram, WithoutTheEncoderTheSameStepsLeaveNoFile) {
    RecordingBed bed;
    HWND panel = bed.open_panel({300, 200, 300, 200});
    ASSERT_TRUE(panel);
    const POINT start = RecordingBed::pill_centre(panel, PanelZone::MainButton);
    click_at(start.x, start.y);
    pump_for(500ms);
    if (FindWindowW(kRecordingPanelClass, nullptr)) {
        const POINT stop = RecordingBed::pill_centre(panel, PanelZone::MainButton);
        click_at(stop.x, stop.y);
    }
    ASSERT_TRUE(bed.panel_gone());
    EXPECT_TRUE(bed.videos().empty());
}

}  // namespace
}  // namespace zelmot
