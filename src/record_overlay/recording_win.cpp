/*
 * Binds the recording loop of the worker to Windows and gives the main thread a handle on it.
 * `start_recording` builds the shared records, opens the panel, then starts a thread on which
 * `run_worker` runs `run_recording_thread` with the real clock, timer, media and files. The start
 * message travels from panel to worker and the outcome from worker to handle, each through its own
 * channel, while the stop flag, region and last click are shared records. Stopping has a fixed
 * order: flag, mouse hook, join, and only then the window.
 */
#include "record_overlay/recording_win.h"

#include <dwmapi.h>

#include <system_error>
#include <utility>

#include "base/durable_file.h"
#include "base/kernel_api_win.h"
#include "base/platform.h"
#include "record_overlay/mp4_writer_win.h"
#include "capture/screen_capture_win.h"

namespace zelmot {

namespace {

constexpr const char* kOpenError = "Не удалось открыть панель записи";

class MediaFoundationSession final : public MediaSession {
public:
    // Holding the guard is the whole job: Media Foundation stays started for as long as
    // `encode_recording` keeps the session.
    explicit MediaFoundationSession(MediaFoundationGuard guard) : guard_(std::move(guard)) {}

private:
    MediaFoundationGuard guard_;
};

// One capture surface of the video size, reused for every frame.
class SurfaceGrabber final : public FrameGrabber {
public:
    explicit SurfaceGrabber(CaptureSurface surface) : surface_(std::move(surface)) {}
    std::expected<std::span<const uint8_t>, std::string> grab(const ScreenRect& source, bool show_cursor,
                                                              const ClickHighlight& ring) override {
        // The returned pixels are a view of the surface, so the next grab overwrites them; the
        // loop writes each frame before it grabs again.
        return grab_screen_into(surface_, source, show_cursor, ring);
    }

private:
    CaptureSurface surface_;
};

class Mp4Sink final : public VideoSink {
public:
    explicit Mp4Sink(Mp4Writer writer) : writer_(std::move(writer)) {}
    std::expected<void, std::string> write_frame(std::span<const uint8_t> pixels, int64_t sample_time) override {
        // `sample_time` counts 100-ns units since the loop began: a frame begun at 33,333,333 ns
        // arrives as 333,333.
        auto written = write_video_frame(writer_, pixels, sample_time);
        if (!written) return std::unexpected(std::move(written.error().text));
        return {};
    }
    std::expected<void, std::string> finish() override {
        // Finishing consumes the writer. The exchange leaves an empty one in the member, so
        // destroying the sink later does not meet the finished writer again.
        auto finished = finish_mp4_writer(std::exchange(writer_, Mp4Writer{}));
        if (!finished) return std::unexpected(std::move(finished.error().text));
        return {};
    }

private:
    Mp4Writer writer_;
};

// The seams hold references to these four locals, which outlive them because the whole recording
// runs inside the call.
void run_worker(RecordingWorkerInputs inputs) {
    SystemRecordingClock clock;
    TimerSleeper sleeper;
    SystemRecordingMedia media;
    SystemRecordingFiles files;
    run_recording_thread(std::move(inputs), RecordingSeams{clock, sleeper, media, files});
}

}  // namespace

TimerSleeper::TimerSleeper()
    : timer_(CreateWaitableTimerExW(nullptr, nullptr, kCreateWaitableTimerHighResolution, TIMER_ALL_ACCESS)) {
    // Systems without high-resolution timers refuse the flag, so an ordinary timer is tried. If
    // that fails too, the handle stays empty and `sleep_for` uses the plain sleep.
    if (!timer_) timer_.reset(CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS));
}

void TimerSleeper::sleep_for(std::chrono::nanoseconds span) {
    if (span <= std::chrono::nanoseconds(0)) return;
    LARGE_INTEGER due{};
    // Negative means relative to now: 20,000,000 ns becomes -200,000. Spans under 100 ns divide to
    // 0, which would be an absolute time, so they are raised to one unit.
    due.QuadPart = -std::max<int64_t>(1, span.count() / 100);  // relative, in 100-ns units
    // Created without the manual-reset flag, the timer resets when the wait succeeds, so the next
    // call can arm it afresh.
    if (timer_ && SetWaitableTimer(timer_.get(), &due, 0, nullptr, nullptr, FALSE) &&
        WaitForSingleObject(timer_.get(), INFINITE) == WAIT_OBJECT_0) {
        return;
    }
    std::this_thread::sleep_for(span);
}

// The result is dropped: if the flush fails, recording starts without the wait.
void SystemRecordingMedia::wait_for_composition() { DwmFlush(); }

std::expected<std::unique_ptr<MediaSession>, std::string> SystemRecordingMedia::start() {
    auto guard = start_media_foundation();
    if (!guard) return std::unexpected(std::move(guard.error().text));
    return std::make_unique<MediaFoundationSession>(std::move(*guard));
}

std::expected<std::unique_ptr<FrameGrabber>, std::string> SystemRecordingMedia::create_grabber(
    const ScreenRect& region) {
    auto surface = create_capture_surface(region);
    // Passed on as it is, since `encode_recording` puts its MP4 prefix on session and sink errors
    // but not on this one.
    if (!surface) return std::unexpected(std::move(surface.error()));
    return std::make_unique<SurfaceGrabber>(std::move(*surface));
}

std::expected<std::unique_ptr<VideoSink>, std::string> SystemRecordingMedia::create_sink(
    const std::filesystem::path& path, int32_t width, int32_t height) {
    auto writer = create_mp4_writer(path, width, height);
    if (!writer) return std::unexpected(std::move(writer.error().text));
    return std::make_unique<Mp4Sink>(std::move(*writer));
}

std::expected<void, std::string> SystemRecordingFiles::flush(const std::filesystem::path& path) {
    return flush_file(path);
}

std::expected<void, std::string> SystemRecordingFiles::move_replacing(const std::filesystem::path& from,
                                                                      const std::filesystem::path& to) {
    // The qualification is needed: the bare name would find this member and call itself without
    // end.
    return zelmot::move_replacing(from, to);
}

void SystemRecordingFiles::remove(const std::filesystem::path& path) { (void)remove_file(path); }

RecordingHandleWin::RecordingHandleWin(Receiver<RecordingOutcome> result_receiver, RecordingPanelGuard panel,
                                       std::shared_ptr<RecordingControl> control,
                                       std::shared_ptr<RecordingStatus> status, std::thread worker)
    : result_receiver_(std::move(result_receiver)),
      panel_(std::move(panel)),
      control_(std::move(control)),
      status_(std::move(status)),
      worker_(std::move(worker)) {}

RecordingHandleWin::~RecordingHandleWin() {
    // The thread must be joined before the members go, as destroying a joinable `std::thread` ends
    // the process.
    stop_and_join();
    panel_.release();
}

RecvResult<RecordingOutcome> RecordingHandleWin::finish() {
    stop_and_join();
    // The worker sends its outcome before it returns, so after the join one receive without
    // waiting is enough. If `poll_outcome` already took it, there is none left.
    return result_receiver_.try_recv();
}

void RecordingHandleWin::stop_and_join() {
    // Must come before the join, or the worker would go on recording and the join would not
    // return.
    control_->request_stop();
    // The hook runs on this thread: while the join below waits, it would stall every mouse
    // event of the desktop.
    panel_.remove_hook();
    // `finish` and the destructor both come through here; the second time the thread is no longer
    // joinable and the join is skipped.
    if (worker_.joinable()) worker_.join();
}

std::expected<std::unique_ptr<RecordingHandleWin>, std::string> start_recording(
    const ScreenRect& region, const std::filesystem::path& path, bool show_cursor,
    std::optional<COLORREF> highlight, RepaintHandle gui) {
    auto control = std::make_shared<RecordingControl>();
    auto panel_state = std::make_shared<RecordingPanelState>();
    // Written without the lock, as no other thread has the record yet.
    panel_state->region = region;
    auto status = std::make_shared<RecordingStatus>();
    auto [start_tx, start_rx] = make_channel<RecordingStart>();
    std::optional<RecordingClickRing> click;
    if (highlight) click = RecordingClickRing{std::make_shared<LastClick>(), *highlight};

    auto record = std::make_unique<RecordingPanelWindow>();
    record->start_sender = std::move(start_tx);
    record->panel_state = panel_state;
    record->control = control;
    record->status = status;
    if (click) {
        // The panel's record and the worker's inputs point to one `LastClick`, which is how a
        // press noted by the hook reaches the frames.
        record->last_click = click->last_click;
        record->ring_color = click->color;
    }
    // Opened before the worker exists, so a failure here leaves no thread to stop.
    auto panel = open_recording_panel(std::move(record));
    if (!panel) return std::unexpected(std::move(panel.error()));

    auto [result_tx, result_rx] = make_channel<RecordingOutcome>();
    RecordingWorkerInputs inputs;
    inputs.start_rx = std::move(start_rx);
    inputs.result_tx = std::move(result_tx);
    inputs.path = path;
    inputs.control = control;
    inputs.panel_state = panel_state;
    inputs.click = std::move(click);
    inputs.show_cursor = show_cursor;
    inputs.repaint = std::move(gui);
    std::thread worker;
    try {
        worker = std::thread(run_worker, std::move(inputs));
    } catch (const std::system_error&) {
        // No worker: the panel and everything else go again, and the user is told so.
        panel->release();
        return std::unexpected(kOpenError);
    }
    return std::make_unique<RecordingHandleWin>(std::move(result_rx), std::move(*panel), std::move(control),
                                                std::move(status), std::move(worker));
}

}  // namespace zelmot
