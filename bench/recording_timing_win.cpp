// Recording under the test bed's Wine: the per-frame work (grab plus write) of a whole-screen
// region against the 33.3 ms frame period; the frame rate a 5 s recording achieves with the
// real clock, timer, grab and writer; and the same recording with the recording panel open on
// this thread, left alone, while the user drags the region about by its grip and while the
// user drags its bottom-right corner (the worker and the panel share the region's lock).
// Prints one line per measurement.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "base/platform.h"
#include "capture/screen_capture_win.h"
#include "record_overlay/mp4_writer_win.h"
#include "record_overlay/recording_panel.h"
#include "record_overlay/recording_panel_win.h"
#include "record_overlay/recording_win.h"

namespace {

using Clock = std::chrono::steady_clock;
using zelmot::ScreenRect;

constexpr int kFrames = 90;
// Floating-point division keeps the period at 33.333 ms; whole numbers would cut it to 33 and
// count a frame of 33.2 ms as over.
constexpr double kPeriodMs = 1000.0 / 30.0;
constexpr auto kRecordingSpan = std::chrono::seconds(5);

// Returning 1 lets a caller report and leave in one statement, and main takes the nonzero result
// as the sign to skip the remaining measurements.
int fail(const char* step, const std::string& text) {
    std::fprintf(stderr, "recording_timing: %s: %s\n", step, text.c_str());
    return 1;
}

// Grabs and writes with no pause between frames, so the figures show the cost of the work itself
// and not of any waiting. A failing step ends the measurement at once, with nothing printed to
// stdout.
int per_frame_work(const ScreenRect& region, const std::filesystem::path& file) {
    // Declared before the surface and the writer, so it is destroyed after them and Media
    // Foundation stays started for as long as the writer exists.
    auto guard = zelmot::start_media_foundation();
    if (!guard) return fail("Media Foundation", guard.error().text);
    auto surface = zelmot::create_capture_surface(region);
    if (!surface) return fail("surface", surface.error());
    auto writer = zelmot::create_mp4_writer(file, region.width(), region.height());
    if (!writer) return fail("writer", writer.error().text);
    std::vector<double> grab_ms, write_ms;
    const Clock::time_point t0 = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        const Clock::time_point start = Clock::now();
        auto pixels = zelmot::grab_screen_into(*surface, region, true, {});
        const Clock::time_point grabbed = Clock::now();
        if (!pixels) return fail("grab", pixels.error());
        // Sample times count in units of 100 ns, as Media Foundation does: a grab that starts
        // 33,300,000 ns after t0 gets 333,000. They follow the real clock and not the frame
        // number, so frames made faster than the period lie closer together in the video.
        const int64_t sample = std::chrono::duration_cast<std::chrono::nanoseconds>(start - t0).count() / 100;
        auto written = zelmot::write_video_frame(*writer, *pixels, sample);
        if (!written) return fail("write", written.error().text);
        grab_ms.push_back(std::chrono::duration<double, std::milli>(grabbed - start).count());
        write_ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - grabbed).count());
    }
    // The writer is moved away here and must not be used afterwards. Finishing happens outside the
    // loop, so its time is in none of the printed figures.
    auto finished = zelmot::finish_mp4_writer(std::move(*writer));
    if (!finished) return fail("finish", finished.error().text);

    // Each pass that gets this far has added one entry to both lists, so the same index means the
    // same frame in each.
    std::vector<double> total(grab_ms.size());
    for (size_t i = 0; i < total.size(); ++i) total[i] = grab_ms[i] + write_ms[i];
    const auto mean = [](const std::vector<double>& v) {
        double sum = 0;
        for (double x : v) sum += x;
        return sum / double(v.size());
    };
    // Only a frame strictly longer than the period counts, and grab and write are judged together:
    // 20 ms plus 15 ms is over, though neither is alone.
    const size_t over = size_t(std::count_if(total.begin(), total.end(), [](double ms) { return ms > kPeriodMs; }));
    std::printf("region %dx%d, %d frames back to back\n", region.width(), region.height(), kFrames);
    std::printf("grab               mean %8.3f ms  worst %8.3f ms\n", mean(grab_ms),
                *std::max_element(grab_ms.begin(), grab_ms.end()));
    std::printf("write              mean %8.3f ms  worst %8.3f ms\n", mean(write_ms),
                *std::max_element(write_ms.begin(), write_ms.end()));
    std::printf("grab + write       mean %8.3f ms  worst %8.3f ms  (period %.3f ms, %zu of %d frames over)\n",
                mean(total), *std::max_element(total.begin(), total.end()), kPeriodMs, over, kFrames);
    return 0;
}

// The real media, timing each grab and each write and noting when each grab began.
class TimedMedia final : public zelmot::RecordingMedia {
public:
    struct Frame {
        Clock::time_point grab_start;
        double grab_ms = 0;
        double write_ms = 0;
    };
    // The grabber appends an entry and the sink then fills in its write time. Both wrappers hold a
    // reference to this vector, so this object has to outlive them.
    std::vector<Frame> frames;  // touched by the worker only, read after it is joined

    // Five seconds at 30 frames a second make about 150 entries, so the vector does not have to
    // reallocate in the middle of a recording.
    TimedMedia() { frames.reserve(1024); }
    void wait_for_composition() override { real_.wait_for_composition(); }
    std::expected<std::unique_ptr<zelmot::MediaSession>, std::string> start() override { return real_.start(); }
    std::expected<std::unique_ptr<zelmot::FrameGrabber>, std::string> create_grabber(const ScreenRect& r) override {
        // A failure of the real media is handed on unchanged; only a working grabber is wrapped.
        auto grabber = real_.create_grabber(r);
        if (!grabber) return grabber;
        return std::make_unique<Grabber>(std::move(*grabber), frames);
    }
    std::expected<std::unique_ptr<zelmot::VideoSink>, std::string> create_sink(const std::filesystem::path& path,
                                                                               int32_t width,
                                                                               int32_t height) override {
        auto sink = real_.create_sink(path, width, height);
        if (!sink) return sink;
        return std::make_unique<Sink>(std::move(*sink), frames);
    }

private:
    class Grabber final : public zelmot::FrameGrabber {
    public:
        Grabber(std::unique_ptr<zelmot::FrameGrabber> inner, std::vector<Frame>& frames)
            : inner_(std::move(inner)), frames_(frames) {}
        std::expected<std::span<const uint8_t>, std::string> grab(const ScreenRect& source, bool show_cursor,
                                                                  const zelmot::ClickHighlight& ring) override {
            const Clock::time_point start = Clock::now();
            auto pixels = inner_->grab(source, show_cursor, ring);
            // The duration is worked out before the entry is stored, so storing it is not timed. A
            // failed grab leaves an entry too, and the write time stays 0 until a write follows.
            frames_.push_back({start, std::chrono::duration<double, std::milli>(Clock::now() - start).count(), 0});
            return pixels;
        }

    private:
        std::unique_ptr<zelmot::FrameGrabber> inner_;
        std::vector<Frame>& frames_;
    };
    class Sink final : public zelmot::VideoSink {
    public:
        Sink(std::unique_ptr<zelmot::VideoSink> inner, std::vector<Frame>& frames)
            : inner_(std::move(inner)), frames_(frames) {}
        std::expected<void, std::string> write_frame(std::span<const uint8_t> pixels, int64_t time) override {
            const Clock::time_point start = Clock::now();
            auto written = inner_->write_frame(pixels, time);
            // A write is credited to the latest grab, which is right as long as each grab is
            // written before the next begins; a second write after the same grab would replace the
            // first one's time. The check keeps back() from being called on an empty vector.
            if (!frames_.empty()) {
                frames_.back().write_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            }
            return written;
        }
        std::expected<void, std::string> finish() override { return inner_->finish(); }

    private:
        std::unique_ptr<zelmot::VideoSink> inner_;
        std::vector<Frame>& frames_;
    };
    zelmot::SystemRecordingMedia real_;
};

// Runs encode_recording on this thread with the system's clock, timer and files, while a second
// thread asks it to stop after the span.
int achieved_frame_rate(const ScreenRect& region, const std::filesystem::path& file) {
    zelmot::SystemRecordingClock clock;
    zelmot::TimerSleeper sleeper;
    TimedMedia media;
    zelmot::SystemRecordingFiles files;
    zelmot::RecordingPanelState panel;
    panel.region = region;
    zelmot::RecordingControl control;
    // The thread uses `control` by reference, so it must be joined before this function returns.
    // If the recording fails early, the join still waits out the rest of the five seconds.
    std::thread stopper([&] {
        std::this_thread::sleep_for(kRecordingSpan);
        control.request_stop();
    });
    const Clock::time_point start = Clock::now();
    auto done = zelmot::encode_recording(region, panel, file, true, std::nullopt, control,
                                         zelmot::RecordingSeams{clock, sleeper, media, files});
    // Taken before the join, so waiting for the stopper does not count. It does include what
    // encode_recording does before the first frame and after the last: 150 frames in 5.2 s give
    // 28.85 a second, not 30.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // Joined before the error check, because destroying a thread that is still joinable ends the
    // program.
    stopper.join();
    if (!done) return fail("recording", done.error());
    std::printf("5 s recording      %zu frames in %.3f s: %.2f frames a second (aim 30)\n", media.frames.size(),
                seconds, double(media.frames.size()) / seconds);
    return 0;
}

// Dispatches this thread's messages until `until`, waiting for them as a message loop does;
// the time spent handling them is added to `busy`.
void run_messages_until(Clock::time_point until, Clock::duration* busy = nullptr) {
    // The queue is emptied before the deadline is looked at, so waiting messages are handled even
    // when `until` has already passed.
    for (;;) {
        const Clock::time_point handling = Clock::now();
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        const Clock::time_point now = Clock::now();
        // Only the handling is added, not the wait below, so `busy` measures the panel's work and
        // not its idle time.
        if (busy) *busy += now - handling;
        if (now >= until) return;
        // Rounded up: with 0.4 ms left the wait is 1 ms, where cutting it to 0 would make the loop
        // spin until the deadline.
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now);
        // Returns on new input or on timeout. The result is not needed, since the next pass checks
        // both the queue and the clock.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(wait.count()), QS_ALLINPUT);
    }
}

// No movement flag is sent, so the button acts wherever the pointer is; callers place it with
// SetCursorPos first.
void send_button(DWORD flags) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    SendInput(1, &in, sizeof(INPUT));
}

// A 5 s recording of `region` with the panel open over it on this thread, started by a click
// on "Начать запись". With a drag, the user holds the grip (the region moves) or the ring's
// bottom-right corner (it is resized, and the grabs are stretched into the video) and circles
// the pointer 8 pixels around the press point at a mouse's 125 moves a second for the whole
// recording, so the region changes on every frame.
enum class UserDrag { None, Grip, Corner };

// The panel lives on this thread and the recording on a worker. The order is: open the panel,
// click its start button, press for a drag if there is one, record while moving the pointer, stop,
// release, then report.
int recording_with_panel(const ScreenRect& region, const std::filesystem::path& file, UserDrag how) {
    using namespace std::chrono_literals;
    const bool drag = how != UserDrag::None;
    // Shared by the panel, which changes the region during a drag, and the worker, which is handed
    // the same object; this thread reads it to count the moves.
    auto state = std::make_shared<zelmot::RecordingPanelState>();
    state->region = region;
    auto control = std::make_shared<zelmot::RecordingControl>();
    auto status = std::make_shared<zelmot::RecordingStatus>();
    auto [start_tx, start_rx] = zelmot::make_channel<zelmot::RecordingStart>();
    auto record = std::make_unique<zelmot::RecordingPanelWindow>();
    record->start_sender = std::move(start_tx);
    record->panel_state = state;
    record->control = control;
    record->status = status;
    auto panel = zelmot::open_recording_panel(std::move(record));
    if (!panel) return fail("panel", panel.error());
    run_messages_until(Clock::now() + 300ms);

    // Panel rectangles are relative to the panel's window, so its origin is added: a button from
    // 10 to 30 in a window at x = 100 has its centre at 120.
    const auto centre_of = [](const zelmot::Rect& r, const ScreenRect& w) {
        return POINT{w.x() + (r.x() + r.right()) / 2, w.y() + (r.y() + r.bottom()) / 2};
    };
    const zelmot::PanelLayout layout = zelmot::compute_panel_layout(region, zelmot::get_virtual_screen_rect());
    const zelmot::PanelPills pills = zelmot::panel_pills(layout.bar_rect);
    const POINT start_button = centre_of(pills.main_button, layout.window_rect);
    SetCursorPos(start_button.x, start_button.y);
    run_messages_until(Clock::now() + 50ms);
    // The panel gets the press only when this thread handles messages, hence the pause after each
    // step.
    send_button(MOUSEEVENTF_LEFTDOWN);
    run_messages_until(Clock::now() + 50ms);
    send_button(MOUSEEVENTF_LEFTUP);
    // Waits in 10 ms slices until the panel's status shows a start, but for no more than five
    // seconds, so a missed click cannot hang the run.
    for (const Clock::time_point end = Clock::now() + 5s; !status->started_at.get() && Clock::now() < end;) {
        run_messages_until(Clock::now() + 10ms);
    }
    auto started = start_rx.try_recv();
    if (!started.has_value()) return fail("panel", "\"Начать запись\" was not taken");
    // The recording and the drag use the region the panel sent, which may differ from the one
    // passed in; the layout is therefore worked out again from it.
    const ScreenRect even = started.value->region;

    const zelmot::PanelLayout started_layout = zelmot::compute_panel_layout(even, zelmot::get_virtual_screen_rect());
    const zelmot::Rect& frame = started_layout.frame_rect;
    const ScreenRect& window = started_layout.window_rect;
    // The right and bottom edges lie one past the last pixel, so 1 is taken off: a frame ending at
    // 200 is pressed at 199. Without a drag the point is not used.
    const POINT press = how == UserDrag::Corner
                            ? POINT{window.x() + frame.right() - 1, window.y() + frame.bottom() - 1}
                            : centre_of(zelmot::panel_pills(started_layout.bar_rect).grip, window);
    if (drag) {
        SetCursorPos(press.x, press.y);
        run_messages_until(Clock::now() + 50ms);
        send_button(MOUSEEVENTF_LEFTDOWN);
        run_messages_until(Clock::now() + 50ms);
    }

    zelmot::SystemRecordingClock clock;
    zelmot::TimerSleeper sleeper;
    TimedMedia media;
    zelmot::SystemRecordingFiles files;
    std::expected<void, std::string> done;
    // Set when encode_recording returns, whether it succeeded or failed, so this thread can poll
    // it and keep handling messages. `done` itself is read only after the join.
    std::atomic<bool> finished{false};
    const Clock::time_point start = Clock::now();
    std::thread worker([&] {
        done = zelmot::encode_recording(even, *state, file, true, std::nullopt, *control,
                                        zelmot::RecordingSeams{clock, sleeper, media, files});
        finished = true;
    });
    int step = 0, moved = 0;
    ScreenRect seen = even;
    Clock::duration busy{};
    const Clock::time_point stop_at = start + kRecordingSpan;
    // Moves are scheduled from the start time and not from the end of the last move, so small
    // delays do not add up. Steps of 8 ms over five seconds give about 625 moves.
    for (Clock::time_point next = start + 8ms; Clock::now() < stop_at; next += 8ms) {
        if (drag) {
            // At 0.2 radians a move, a circle takes about 31 moves, or a quarter of a second, and
            // neighbouring points lie about 1.6 pixels apart before rounding.
            const double angle = double(step++) * 0.2;
            SetCursorPos(press.x + int(std::lround(8 * std::cos(angle))),
                         press.y + int(std::lround(8 * std::sin(angle))));
        }
        // A panel slower than the mouse gets the next move as soon as it is done.
        run_messages_until(std::max(next, Clock::now()), &busy);
        if (drag) {
            // Compared with the region after the previous move, so `moved` counts real changes and
            // can be lower than `step`.
            const ScreenRect now = state->copy_region();
            if (!(now == seen)) ++moved;
            seen = now;
        }
    }
    // The button is still held here, and messages go on being handled until the worker has
    // finished; joining at once would freeze the panel meanwhile.
    control->request_stop();
    while (!finished) run_messages_until(Clock::now() + 10ms);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    worker.join();
    // Released before the error check below, so a failed recording does not leave the button down
    // for whatever runs next.
    if (drag) send_button(MOUSEEVENTF_LEFTUP);
    run_messages_until(Clock::now() + 50ms);
    panel->release();
    if (!done) return fail("recording", done.error());

    const std::vector<TimedMedia::Frame>& frames = media.frames;
    double total = 0, grabs = 0, worst = 0, gap = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        const double work = frames[i].grab_ms + frames[i].write_ms;
        total += work;
        grabs += frames[i].grab_ms;
        worst = std::max(worst, work);
        if (i > 0) {
            // Measured from start to start, so it includes waiting: grabs beginning at 0, 33 and
            // 100 ms give a longest gap of 67 ms.
            const Clock::duration between = frames[i].grab_start - frames[i - 1].grab_start;
            gap = std::max(gap, std::chrono::duration<double, std::milli>(between).count());
        }
    }
    const size_t n = frames.size();
    const char* name = how == UserDrag::Grip     ? "panel, grip drag"
                       : how == UserDrag::Corner ? "panel, corner drag"
                                                 : "panel, no drag";
    // With no frames this divides by 1, so the means print as 0.
    const double frame_count = double(std::max<size_t>(n, 1));
    std::printf("%-18s %zu frames in %.3f s: %.2f frames a second; grab + write mean %.3f ms (grab %.3f) "
                "worst %.3f ms; longest frame gap %.3f ms",
                name, n, seconds, double(n) / seconds, total / frame_count, grabs / frame_count, worst, gap);
    if (drag) {
        std::printf("; the region moved %d times in %d pointer moves, the panel busy %.3f ms a move", moved, step,
                    std::chrono::duration<double, std::milli>(busy).count() / std::max(step, 1));
    }
    std::printf("\n");
    return 0;
}

}  // namespace

int main() {
    // Must come before the desktop is measured or a window is made, or sizes and pointer positions
    // could be in scaled units instead of real pixels.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const ScreenRect region = zelmot::even_region(zelmot::get_virtual_screen_rect());
    const std::filesystem::path folder = zelmot::temp_folder();
    const std::filesystem::path file = folder / "zelmot-recording-bench.mp4";
    // All the measurements write to the same path in turn. The first failure skips the rest but
    // still reaches the removal below.
    int rc = per_frame_work(region, file);
    if (rc == 0) rc = achieved_frame_rate(region, file);
    // Inside the desktop by 8 pixels, so that the ring shows and the drag can move the region.
    const ScreenRect inset =
        zelmot::even_region({region.x() + 8, region.y() + 8, region.width() - 16, region.height() - 16});
    if (rc == 0) rc = recording_with_panel(inset, file, UserDrag::None);
    if (rc == 0) rc = recording_with_panel(inset, file, UserDrag::Grip);
    if (rc == 0) rc = recording_with_panel(inset, file, UserDrag::Corner);
    std::error_code ignored;
    // The error code form does not throw, for example when a failure came before the file was
    // made.
    std::filesystem::remove(file, ignored);
    return rc;
}
