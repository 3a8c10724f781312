// A recording on Windows: the shared records, the recording panel on the main thread and the
// worker thread with the real clock, timer, screen grab, MP4 writer and file operations.
#pragma once

#include <windows.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "base/repaint.h"
#include "base/unique_handles_win.h"
#include "base/geometry.h"
#include "record_overlay/recording_handle.h"
#include "record_overlay/recording_worker.h"
#include "record_overlay/recording_panel_win.h"

namespace zelmot {

// Kept by the application record until the worker's outcome has arrived. Releasing it sets
// the stop request, takes the mouse hook down, joins the worker (which finishes its frame and
// the file first), destroys the panel and frees the shared records.
class RecordingHandleWin final : public RecordingHandle {
public:
    RecordingHandleWin(Receiver<RecordingOutcome> result_receiver, RecordingPanelGuard panel,
                       std::shared_ptr<RecordingControl> control, std::shared_ptr<RecordingStatus> status,
                       std::thread worker);
    ~RecordingHandleWin() override;

    RecvResult<RecordingOutcome> poll_outcome() override { return result_receiver_.try_recv(); }
    RecvResult<RecordingOutcome> finish() override;
    void request_stop() override { control_->request_stop(); }
    bool stop_requested() const override { return control_->stop_requested(); }
    std::optional<std::chrono::steady_clock::time_point> start_time() const override {
        return status_->started_at.get();
    }
    HWND panel_window() const { return panel_.window(); }

private:
    void stop_and_join();

    Receiver<RecordingOutcome> result_receiver_;
    RecordingPanelGuard panel_;
    std::shared_ptr<RecordingControl> control_;
    std::shared_ptr<RecordingStatus> status_;
    std::thread worker_;
};

// Main thread. `highlight`: the click ring's colour while click highlighting is on. The error
// is "Не удалось открыть панель записи", with nothing left behind.
std::expected<std::unique_ptr<RecordingHandleWin>, std::string> start_recording(
    const ScreenRect& region, const std::filesystem::path& path, bool show_cursor,
    std::optional<COLORREF> highlight, RepaintHandle gui);

// The platform seams of the worker, as the recording thread uses them.
class SystemRecordingClock final : public RecordingClock {
public:
    MonotonicInstant now() override { return std::chrono::steady_clock::now(); }
};

// Sleeps on a high-resolution waitable timer where the system has one, so that the frames
// keep their period; an ordinary timer or a plain sleep otherwise.
class TimerSleeper final : public RecordingSleeper {
public:
    TimerSleeper();
    void sleep_for(std::chrono::nanoseconds span) override;

private:
    UniqueHandle timer_;
};

class SystemRecordingMedia final : public RecordingMedia {
public:
    void wait_for_composition() override;
    std::expected<std::unique_ptr<MediaSession>, std::string> start() override;
    std::expected<std::unique_ptr<FrameGrabber>, std::string> create_grabber(const ScreenRect& region) override;
    std::expected<std::unique_ptr<VideoSink>, std::string> create_sink(const std::filesystem::path& path,
                                                                       int32_t width, int32_t height) override;
};

class SystemRecordingFiles final : public RecordingFiles {
public:
    std::expected<void, std::string> flush(const std::filesystem::path& path) override;
    std::expected<void, std::string> move_replacing(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) override;
    void remove(const std::filesystem::path& path) override;
};

}  // namespace zelmot
